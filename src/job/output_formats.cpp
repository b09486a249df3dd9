#include "job/output_formats.h"

#include "job/job.h"
#include "output/standard_scene.h"
#include "output/union_mesh.h"

namespace hillcast {

std::unique_ptr<MeshWriter> MakeMeshWriter(const Job& job) {
  return std::make_unique<UnionMesh>(job.params().Formula, job.params().SceneName,
                                     job.options().decimals);
}

std::unique_ptr<SceneWriter> MakeSceneWriter(const Job&) {
  return std::make_unique<StandardScene>();
}

}  // namespace hillcast
