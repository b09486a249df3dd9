// The formats of a job's two files: where a run's options choose the scene
// writer and the mesh writer.
#pragma once
#include <memory>

#include "output/mesh_writer.h"
#include "output/scene_writer.h"

namespace hillcast {

class Job;

std::unique_ptr<MeshWriter> MakeMeshWriter(const Job& job);
std::unique_ptr<SceneWriter> MakeSceneWriter(const Job& job);

}  // namespace hillcast
