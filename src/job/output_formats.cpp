/*
 * Turns the format chosen for a job into the objects that write its files, by way of one constant
 * table. Small factory functions bring the writers' differing constructors to the one signature
 * the rows store, drawing the arguments from the job. Lookups by enum value or by word walk the
 * rows, and MakeMeshWriter calls the function of the row it finds. The scene writer is chosen from
 * the scene option alone, outside the table.
 */
#include "job/output_formats.h"

#include <array>

#include "job/job.h"
#include "output/exchange/gltf_mesh.h"
#include "output/exchange/obj_mesh.h"
#include "output/exchange/ply_mesh.h"
#include "output/exchange/stl_mesh.h"
#include "output/output_names.h"
#include "output/povray/fitted_scene.h"
#include "output/povray/height_field.h"
#include "output/povray/mesh2_file.h"
#include "output/povray/mesh2_mesh.h"
#include "output/povray/standard_scene.h"
#include "output/povray/union_mesh.h"

namespace hillcast {
namespace {

// Counts cells, not corner points: columns along x, rows along z. The order matters, as the fields
// are filled by position.
MeshGrid GridOf(const Job& job) { return {job.grid().xs.cells(), job.grid().zs.cells()}; }

std::unique_ptr<MeshWriter> MakeUnion(const Job& job) {
  const JobOptions& o = job.options();
  return std::make_unique<UnionMesh>(job.params().Formula, job.params().SceneName, o.decimals,
                                     o.normals, o.holes);
}

std::unique_ptr<MeshWriter> MakeMesh2(const Job& job) {
  const JobOptions& o = job.options();
  return std::make_unique<Mesh2Mesh>(job.params().Formula, job.params().SceneName, o.decimals,
                                     o.normals, GridOf(job), o.holes, job.refined());
}

ExchangeShape ShapeOf(const Job& job) {
  ExchangeShape shape{GridOf(job), job.options().holes, job.refined(), job.options().solid_base};
  const GridPlan& grid = job.grid();
  // front() and back() are undefined on an empty list, so the corners are read only for a grid
  // with cells. ExchangeMesh puts the bottom centre of a solid built from fans halfway between
  // these two.
  if (grid.cells() > 0) {  // z1 = z2 (or x1 = x2): no corner to name
    shape.x1 = grid.xs.corners.front(), shape.x2 = grid.xs.corners.back();
    shape.z1 = grid.zs.corners.front(), shape.z2 = grid.zs.corners.back();
  }
  return shape;
}

std::unique_ptr<MeshWriter> MakeObj(const Job& job) {
  const JobOptions& o = job.options();
  return std::make_unique<ObjMesh>(job.params().Formula, o.decimals, o.normals, ShapeOf(job));
}

std::unique_ptr<MeshWriter> MakePly(const Job& job) {
  return std::make_unique<PlyMesh>(job.params().Formula, ShapeOf(job));
}

std::unique_ptr<MeshWriter> MakeStl(const Job& job) {
  return std::make_unique<StlMesh>(job.params().Formula, ShapeOf(job));
}

std::unique_ptr<MeshWriter> MakeGltf(const Job& job) {
  // Takes the scene's name where the other exchange writers take the formula.
  return std::make_unique<GltfMesh>(job.params().SceneName, ShapeOf(job));
}

std::unique_ptr<MeshWriter> MakeHeightField(const Job& job) {
  const GridFrame& f = job.grid().frame;
  return std::make_unique<HeightFieldMesh>(job.params().Formula, job.params().SceneName,
                                           job.companion_file(), job.options().decimals,
                                           GridOf(job), f.x1, f.z1, f.XRange, f.ZRange);
}

std::uint64_t Mesh2Bytes(const MeshGrid& grid, int decimals) {
  return MinimumMesh2Bytes(static_cast<std::uint64_t>(grid.columns),
                           static_cast<std::uint64_t>(grid.rows), decimals);
}

// Fields left out at a row's end keep their defaults: any grid fits, no companion, holes and
// refining allowed. The height field has to write nullptr for fits to reach the fields after it.
// The 7 must match the rows: a larger number would still compile and leave an empty row with a
// null make.
constexpr std::array<FormatRow, 7> kFormats{{
    {MeshFormat::kUnion, "union",
     "the default: smooth triangles in NAME.inc, with the scene NAME.pov", kMeshExtension, true, 4,
     true, MinimumUnionBytes, MakeUnion},
    {MeshFormat::kMesh2, "mesh2",
     "the same files; each point once, under a third of the bytes, parsed faster", kMeshExtension,
     true, 4, true, Mesh2Bytes, MakeMesh2},
    {MeshFormat::kObj, "obj", "Wavefront OBJ text, NAME.obj alone", kObjExtension, false, 4, true,
     MinimumObjBytes, MakeObj},
    {MeshFormat::kPly, "ply", "binary PLY, NAME.ply alone", kPlyExtension, false, 4, false,
     MinimumPlyBytes, MakePly},
    {MeshFormat::kStl, "stl", "binary STL, NAME.stl alone", kStlExtension, false, 4, false,
     MinimumStlBytes, MakeStl},
    {MeshFormat::kGltf, "gltf", "binary glTF 2.0, NAME.glb alone", kGltfExtension, false, 4, false,
     MinimumGltfBytes, MakeGltf, GltfFits},
    {MeshFormat::kHeightField, "heightfield",
     "POV-Ray's height field: NAME.inc and NAME.pov, the corner heights in 16 bits in NAME_h.png",
     kMeshExtension, true, 2, false, MinimumHeightFieldBytes, MakeHeightField, nullptr,
     kHeightPictureSuffix, false, false},
}};

}  // namespace

std::span<const FormatRow> FormatRows() { return kFormats; }

const FormatRow& FormatOf(MeshFormat format) {
  for (const FormatRow& row : kFormats) {
    if (row.format == format) return row;
  }
  // A value without a row gets the first one, so there is a row to refer to for whatever value
  // comes in.
  return kFormats.front();
}

const FormatRow* FindFormat(std::string_view word) {
  for (const FormatRow& row : kFormats) {
    if (row.word == word) return &row;
  }
  return nullptr;
}

std::string FormatHelp() {
  std::string help = "the surface's format: ";
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    // With 7 rows, i = 1 to 5 put a comma before the word and i = 6 puts " or ".
    if (i > 0) help += i + 1 == kFormats.size() ? " or " : ", ";
    help += std::string(kFormats[i].word) + " (" + std::string(kFormats[i].help) + ")";
  }
  return help;
}

std::unique_ptr<MeshWriter> MakeMeshWriter(const Job& job) {
  // The row's fits, takes_holes and takes_refine are not asked here; the options go to the writer
  // as they stand.
  return FormatOf(job.options().format).make(job);
}

std::unique_ptr<SceneWriter> MakeSceneWriter(const Job& job) {
  if (job.options().scene == SceneKind::kFit) return std::make_unique<FittedScene>();
  return std::make_unique<StandardScene>();
}

}  // namespace hillcast
