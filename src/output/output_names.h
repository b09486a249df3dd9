// The names a run writes: the scene name as the form cuts it from the typed
// line, the checks a name must pass, and the file names made from it. Every
// file name of a run comes from here (OutputFileName), so that a new
// extension is one constant.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hillcast {

// The name field keeps the first 12 characters of the line, cuts before the
// first "." and then to 8 characters.
std::string CutSceneName(std::string_view line);

// What a run's files ask of the name. Every run writes NAME.EXT, which needs
// a plain file name: letters, digits and "_". A run with POV-Ray files also
// declares NAME in NAME.inc and includes that file from NAME.pov, so its
// name must also be an identifier POV-Ray leaves free, beside POV-Ray's own
// include files; a format whose file goes alone to other programs
// (NAME.stl) takes any file name, "box" or "3d" too.
enum class NameUse { kPovRayFiles, kFileAlone };

// Checks a scene name after the cut. Returns nothing when the name is
// usable, or a one-line message saying why not.
std::optional<std::string> CheckSceneName(std::string_view name,
                                          NameUse use = NameUse::kPovRayFiles);

// The extensions of the files a run writes, with their dot.
inline constexpr std::string_view kSceneExtension = ".pov";    // the POV-Ray scene
inline constexpr std::string_view kMeshExtension = ".inc";     // the surface it includes
inline constexpr std::string_view kPictureExtension = ".png";  // --render's picture
// The exchange formats' files, each written alone.
inline constexpr std::string_view kObjExtension = ".obj";
inline constexpr std::string_view kPlyExtension = ".ply";
inline constexpr std::string_view kStlExtension = ".stl";
inline constexpr std::string_view kGltfExtension = ".glb";
// The height field's picture, NAME_h.png: never the NAME.png --render makes.
inline constexpr std::string_view kHeightPictureSuffix = "_h.png";

// NAME followed by the extension: a plain file name in the output folder.
inline std::string OutputFileName(std::string_view scene_name, std::string_view extension) {
  std::string name(scene_name);
  name.append(extension);
  return name;
}

// A file in the output folder as messages and the summary name it: the
// folder as given ("" for the current one), then the file's name.
inline std::string OutputPath(std::string_view folder, std::string_view file) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(file);
  return path;
}

}  // namespace hillcast
