/*
 * Puts out a fixed scene text, filling in the formula, the scene name and positions worked out
 * from the grid's bounds. The two helpers end a line and check the channel; lines built from
 * several pieces here do the same themselves. The centre height is fetched through the callback
 * partway into the look_at line, so the scene is complete only when WriteSceneLines returns true.
 */
#include "output/scene_file.h"

#include "output/mesh_file.h"

namespace hillcast {
namespace {

void Line(OutputChannel& out, std::string_view text) {
  out.WriteString(text);
  out.WriteLineEnd();
  out.CheckOutput();
}

// A line of three texts around two reals: head, a, middle, b, ">".
void PointLine(OutputChannel& out, std::string_view head, Extended a, std::string_view middle,
               Extended b, int decimals) {
  out.WriteString(head);
  out.WriteReal(a, 2, decimals);
  out.WriteString(middle);
  out.WriteReal(b, 2, decimals);
  out.WriteString(">");
  out.WriteLineEnd();
  out.CheckOutput();
}

}  // namespace

bool WriteSceneLines(OutputChannel& out, const SceneInputs& in, const CentreHeight& height) {
  const int d = in.decimals;
  // Computed in extended precision from the stored operands and not stored.
  const Extended camera_x = in.x2;
  // With z1 = -5, ZRange = 10 and ZStep = 0.5 the camera stands at z = -10, the centre at 0 and
  // the light at -6.
  const Extended camera_z = in.z1 - in.ZRange * 0.5L;
  const Extended centre_x = in.x1 + in.XRange / 2.0L;
  const Extended centre_z = in.z1 + in.ZRange / 2.0L;
  const Extended light_z = in.z1 - in.ZStep * 2.0L;

  Line(out, kCreatedByLine);
  out.WriteString("// formula: ");
  out.WriteString(in.formula);
  out.WriteLineEnd();
  out.CheckOutput();
  Line(out, "");
  Line(out, "#include \"colors.inc\"");
  out.WriteString("#include \"");
  // The scene name serves twice: hill includes hill.inc here and is the identifier in the object
  // block, so that file must declare hill.
  out.WriteString(in.scene_name);
  out.WriteString(".inc\"");
  out.WriteLineEnd();
  out.CheckOutput();
  Line(out, "");
  Line(out, "camera");
  Line(out, "\t{");
  PointLine(out, "\tlocation <", camera_x, ", 2, ", camera_z, d);

  out.WriteString("\tlook_at <");
  out.WriteReal(centre_x, 2, d);
  out.WriteString(", ");
  // The formula's first evaluation of the run, at the centre rounded to Real6.
  Extended stored_x, stored_z, centre_y = 0;
  // Tested left to right, so the formula is not asked when a rounding fails; in each case the file
  // stops inside the look_at line, without a line end.
  if (!RoundToReal6(centre_x, &stored_x) || !RoundToReal6(centre_z, &stored_z) ||
      !height(stored_x, stored_z, &centre_y)) {
    return false;
  }
  // The head is empty because the line was begun above.
  PointLine(out, "", centre_y, ", ", centre_z, d);
  Line(out, "\t}");
  Line(out, "");
  Line(out, "light_source");
  Line(out, "\t{");
  PointLine(out, "\t<", centre_x, ", 3, ", light_z, d);
  Line(out, "\tcolor White");
  Line(out, "\t}");
  Line(out, "");
  Line(out, "object");
  Line(out, "{");
  out.WriteString("\t");
  out.WriteString(in.scene_name);
  out.WriteLineEnd();
  out.CheckOutput();
  Line(out, "\tpigment");
  Line(out, "\t{");
  Line(out, "\t\tcolor White");
  Line(out, "\t}");
  Line(out, "\tfinish");
  Line(out, "\t{");
  Line(out, "\t\tambient 0.3");
  Line(out, "\t\tdiffuse 0.7");
  Line(out, "\t\tphong 1");
  Line(out, "\t}");
  Line(out, "}");
  return true;
}

}  // namespace hillcast
