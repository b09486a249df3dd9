#include "job/output_formats.h"

#include "job/job.h"
#include "output/fitted_scene.h"
#include "output/mesh2_mesh.h"
#include "output/standard_scene.h"
#include "output/union_mesh.h"

namespace hillcast {

std::unique_ptr<MeshWriter> MakeMeshWriter(const Job& job) {
  const JobOptions& o = job.options();
  if (o.format == MeshFormat::kMesh2) {
    const MeshGrid grid{job.grid().xs.cells(), job.grid().zs.cells()};
    return std::make_unique<Mesh2Mesh>(job.params().Formula, job.params().SceneName, o.decimals,
                                       o.normals, grid);
  }
  return std::make_unique<UnionMesh>(job.params().Formula, job.params().SceneName, o.decimals,
                                     o.normals);
}

std::unique_ptr<SceneWriter> MakeSceneWriter(const Job& job) {
  if (job.options().scene == SceneKind::kFit) return std::make_unique<FittedScene>();
  return std::make_unique<StandardScene>();
}

}  // namespace hillcast
