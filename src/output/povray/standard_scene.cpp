/*
 * Writes the scene in one pass from top to bottom: head, includes, camera, light, object.
 * Positions come from the grid's frame, except the look-at height, which is asked of `height` in
 * the middle of the camera block. Since that call can fail after lines have gone out, a false
 * return leaves an incomplete scene on the channel.
 */
#include "output/povray/standard_scene.h"

#include "output/povray/line_writer.h"

namespace hillcast {
namespace {

// A line of three texts around two reals: head, a, middle, b, ">".
void PointLine(OutputChannel& out, std::string_view head, Extended a, std::string_view middle,
               Extended b, int decimals) {
  out.WriteString(head);
  out.WriteReal(a, 2, decimals);
  out.WriteString(middle);
  out.WriteReal(b, 2, decimals);
  out.WriteString(">");
  EndCheckedLine(out);
}

}  // namespace

bool StandardScene::Write(OutputChannel& out, const SceneFacts& facts, const HeightRange&,
                          const SurfaceHeight& height) {
  const GridFrame& g = facts.frame;
  const int d = facts.decimals;
  // Computed in extended precision from the stored operands and not stored.
  const Extended camera_x = g.x2;
  // With z1 = 0, ZRange = 8 and ZStep = 0.25 the camera stands at z = -4, the centre at 4 and the
  // light at -0.5.
  const Extended camera_z = g.z1 - g.ZRange * 0.5L;
  const Extended centre_x = g.x1 + g.XRange / 2.0L;
  const Extended centre_z = g.z1 + g.ZRange / 2.0L;
  const Extended light_z = g.z1 - g.ZStep * 2.0L;

  WriteFileHead(out, facts.formula);
  WriteCheckedLine(out);
  // Defines White, which the light and the pigment name below.
  WriteCheckedLine(out, {"#include \"colors.inc\""});
  WriteCheckedLine(out, {"#include \"", facts.mesh_file, "\""});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"camera"});
  WriteCheckedLine(out, {"\t{"});
  PointLine(out, "\tlocation <", camera_x, ", 2, ", camera_z, d);

  out.WriteString("\tlook_at <");
  out.WriteReal(centre_x, 2, d);
  out.WriteString(", ");
  Extended stored_x, stored_z, centre_y = 0;
  // Only the formula gets the rounded pair; the file gets centre_x and centre_z as computed.
  if (!RoundToReal6(centre_x, &stored_x) || !RoundToReal6(centre_z, &stored_z) ||
      !height(stored_x, stored_z, &centre_y)) {
    return false;
  }
  PointLine(out, "", centre_y, ", ", centre_z, d);
  for (const std::string_view line : {"\t}", "", "light_source", "\t{"}) {
    WriteCheckedLine(out, {line});
  }
  PointLine(out, "\t<", centre_x, ", 3, ", light_z, d);
  for (const std::string_view line : {"\tcolor White", "\t}", "", "object", "{"}) {
    WriteCheckedLine(out, {line});
  }
  // The identifier the mesh file declares, so its include has to come before this block.
  WriteCheckedLine(out, {"\t", facts.scene_name});
  for (const std::string_view line :
       {"\tpigment", "\t{", "\t\tcolor White", "\t}", "\tfinish", "\t{", "\t\tambient 0.3",
        "\t\tdiffuse 0.7", "\t\tphong 1", "\t}", "}"}) {
    WriteCheckedLine(out, {line});
  }
  return true;
}

}  // namespace hillcast
