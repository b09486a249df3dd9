#include "job/output_formats.h"

#include <array>

#include "job/job.h"
#include "output/output_names.h"
#include "output/povray/fitted_scene.h"
#include "output/povray/mesh2_file.h"
#include "output/povray/mesh2_mesh.h"
#include "output/povray/standard_scene.h"
#include "output/povray/union_mesh.h"

namespace hillcast {
namespace {

MeshGrid GridOf(const Job& job) { return {job.grid().xs.cells(), job.grid().zs.cells()}; }

std::unique_ptr<MeshWriter> MakeUnion(const Job& job) {
  const JobOptions& o = job.options();
  return std::make_unique<UnionMesh>(job.params().Formula, job.params().SceneName, o.decimals,
                                     o.normals);
}

std::unique_ptr<MeshWriter> MakeMesh2(const Job& job) {
  const JobOptions& o = job.options();
  return std::make_unique<Mesh2Mesh>(job.params().Formula, job.params().SceneName, o.decimals,
                                     o.normals, GridOf(job));
}

std::uint64_t Mesh2Bytes(const MeshGrid& grid, int decimals) {
  return MinimumMesh2Bytes(static_cast<std::uint64_t>(grid.columns),
                           static_cast<std::uint64_t>(grid.rows), decimals);
}

constexpr std::array<FormatRow, 2> kFormats{{
    {MeshFormat::kUnion, "union", "the default: smooth triangles", kMeshExtension, true, 4,
     MinimumUnionBytes, MakeUnion},
    {MeshFormat::kMesh2, "mesh2", "each point once; under a third of the bytes, parsed faster",
     kMeshExtension, true, 4, Mesh2Bytes, MakeMesh2},
}};

}  // namespace

std::span<const FormatRow> FormatRows() { return kFormats; }

const FormatRow& FormatOf(MeshFormat format) {
  for (const FormatRow& row : kFormats) {
    if (row.format == format) return row;
  }
  return kFormats.front();
}

const FormatRow* FindFormat(std::string_view word) {
  for (const FormatRow& row : kFormats) {
    if (row.word == word) return &row;
  }
  return nullptr;
}

std::string FormatHelp() {
  std::string help = "the surface in NAME.inc: ";
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    if (i > 0) help += i + 1 == kFormats.size() ? " or " : ", ";
    help += std::string(kFormats[i].word) + " (" + std::string(kFormats[i].help) + ")";
  }
  return help;
}

std::unique_ptr<MeshWriter> MakeMeshWriter(const Job& job) {
  return FormatOf(job.options().format).make(job);
}

std::unique_ptr<SceneWriter> MakeSceneWriter(const Job& job) {
  if (job.options().scene == SceneKind::kFit) return std::make_unique<FittedScene>();
  return std::make_unique<StandardScene>();
}

}  // namespace hillcast
