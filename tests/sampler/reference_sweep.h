// A plain cell-by-cell sweep written straight from the rules, with nothing
// shared between cells: 25 evaluations and 72 numbers per cell. The fast
// sweep must write the same bytes.
#pragma once
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/real6.h"
#include "formula/evaluator.h"
#include "output/numbers/real_text.h"

namespace hillcast::reference {

struct Grid {
  Extended x1, z1, x2, z2;
  int Xsteps, Zsteps;
  int decimals = 2;
};

// Applied after each stored step, so that rounding builds up as the rules say. Its exception is
// not Failed, so Sweep does not take it for a point without value.
inline Extended R(Extended v) {
  Extended out;
  if (!RoundToReal6(v, &out)) throw std::runtime_error("no Real6 form");
  return out;
}

struct Failed {};

inline Extended F(const CompiledFormula& f, Extended x, Extended z) {
  Extended y;
  if (EvaluateFormula(f, x, 0.0L, z, &y) != EvalFailure::kNone) throw Failed{};
  return y;
}

// The length comes from FormatReal's return value, not from a terminator.
inline std::string Real(Extended v, int decimals) {
  char text[kRealTextCapacity];
  return std::string(text, FormatReal(v, decimals, text));
}

// The written normal, with an all-zero normal scaled by the smallest power
// of ten that shows its largest component as at least 1.
inline std::string NormalText(const Extended n[3], int d) {
  std::string a = Real(n[0], d), b = Real(n[1], d), c = Real(n[2], d);
  // Looks at the written digits, so 0.00 and -0.00 both count as zero.
  auto zero = [](const std::string& s) {
    return s.find_first_of("123456789") == std::string::npos;
  };
  if (zero(a) && zero(b) && zero(c)) {
    Extended largest = std::fabs(n[0]);
    if (std::fabs(n[1]) > largest) largest = std::fabs(n[1]);
    if (std::fabs(n[2]) > largest) largest = std::fabs(n[2]);
    // With d = 2 a largest component of 0.0004 shows as 0.00, 0.04 and 0.40 for k = 1 to 3 after
    // scaling and rounding, and as 4.00 at k = 4, where all three are rewritten. An exactly zero
    // normal stays as it is.
    for (int k = 1; largest != 0 && k <= 80; ++k) {
      const Extended p = std::strtold(("1e" + std::to_string(k)).c_str(), nullptr);
      std::string m = Real(largest * p, d);
      if (m[0] != '0') {
        a = Real(n[0] * p, d), b = Real(n[1] * p, d), c = Real(n[2] * p, d);
        break;
      }
    }
  }
  return "<" + a + ", " + b + ", " + c + ">";
}

struct Sample {
  Extended v[3];
  Extended n[3];
};

// The cross product of two chords through points a tenth of a step either side, one along x and
// one along z. Any of the four evaluations may throw Failed, even if the sample itself has a
// value.
inline void Normal(const CompiledFormula& f, Extended XStep, Extended ZStep, Sample* s) {
  const Extended x = s->v[0], z = s->v[2];
  Extended xm = R(x - XStep * 0.1L), ym = F(f, xm, z);
  Extended xp = R(x + XStep * 0.1L), yp = F(f, xp, z);
  Extended zm = R(z - ZStep * 0.1L), yzm = F(f, x, zm);
  Extended zp = R(z + ZStep * 0.1L), yzp = F(f, x, zp);
  Extended ax = R(XStep * -0.2L), ay = R(ym - yp), az = 0;
  Extended by = R(yzm - yzp), bz = R(ZStep * -0.2L);
  s->n[0] = R((ay * bz - by * az) * 100.0L);
  // Negative for positive steps, so normals point down: steps of 0.5 give ax = bz = -0.1 and a y
  // of about -1.
  s->n[1] = R((0.0L - bz * ax) * 100.0L);
  s->n[2] = R(ax * by * 100.0L);
}

// The records of the include file (between header and closing line) and the
// progress figures; stops at the first cell without value (sets *failed).
inline std::string Sweep(const CompiledFormula& f, Grid g, std::string* figures, bool* failed) {
  if (g.x2 < g.x1) std::swap(g.x1, g.x2);
  if (g.z2 < g.z1) std::swap(g.z1, g.z2);
  const Extended XRange = R(g.x2 - g.x1), ZRange = R(g.z2 - g.z1);
  const Extended XStep = R(XRange / g.Xsteps), ZStep = R(ZRange / g.Zsteps);
  const Extended XHalfStep = R(XStep / 2.0L), ZHalfStep = R(ZStep / 2.0L);
  std::string out;
  *failed = false;
  Extended CellZ = g.z1;
  // CellZ gathers rounding errors. Stopping half a step early keeps a sum just below z2 from
  // starting an extra row: from 0 to 1 in 10 steps, 0.9 passes the limit 0.95 and 0.99999 does
  // not.
  while (CellZ < g.z2 - ZHalfStep) {
    Extended CellX = g.x1;
    while (CellX < g.x2 - XHalfStep) {
      Sample s[5];
      try {
        for (int i = 0; i < 4; ++i) {
          // i - 2 * (i / 2) is i modulo 2, so i counts x first, then z.
          s[i].v[0] = R(CellX + static_cast<Extended>(i - 2 * (i / 2)) * XStep);
          s[i].v[2] = R(CellZ + static_cast<Extended>(i / 2) * ZStep);
          s[i].v[1] = F(f, s[i].v[0], s[i].v[2]);
        }
        s[4].v[0] = R(CellX + XHalfStep);
        s[4].v[2] = R(CellZ + ZHalfStep);
        s[4].v[1] = F(f, s[4].v[0], s[4].v[2]);
        // All values and normals come before any text, so a failing cell leaves no partial record.
        for (auto& sample : s) Normal(f, XStep, ZStep, &sample);
      } catch (const Failed&) {
        *failed = true;
        return out;
      }
      // Walks the corners 0, 1, 3, 2 around the centre, giving all four triangles the same turn.
      const int order[4][3] = {{0, 1, 4}, {1, 3, 4}, {3, 2, 4}, {2, 0, 4}};
      for (const auto& t : order) {
        out += "\tsmooth_triangle\r\n\t{\r\n";
        for (int k = 0; k < 3; ++k) {
          const Sample& p = s[t[k]];
          out += "\t\t<" + Real(p.v[0], g.decimals) + ", " + Real(p.v[1], g.decimals) + ", " +
                 Real(p.v[2], g.decimals) + ">, " + NormalText(p.n, g.decimals) +
                 (k < 2 ? ",\r\n" : "\r\n");
        }
        out += "\t}\r\n";
      }
      // The share done before this cell, cut to a whole number: over 0..1 in 4 x 4 steps, row 1
      // and column 2 give 0.25 + 0.125 = 0.375, shown as 37.
      Extended done = R((CellZ - g.z1) / ZRange);
      done = R(done + (CellX - g.x1) / (static_cast<Extended>(g.Zsteps) * XRange));
      done = R(done * 100.0L);
      if (figures) *figures += std::to_string(static_cast<int>(done)) + " ";
      CellX = R(CellX + XStep);
    }
    if (figures) *figures += "| ";
    CellZ = R(CellZ + ZStep);
  }
  return out;
}

}  // namespace hillcast::reference
