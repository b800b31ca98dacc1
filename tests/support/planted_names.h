// What someone else may have left under a file name we are about to write: the file
// itself, or a link to a file of theirs that a careless write would go through.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

struct PlantedName {
  const char* what;
  // Makes name stand for target; false when this system cannot make such a thing.
  bool (*plant)(const std::string& name, const std::string& target);
};

inline const PlantedName kPlantedCopy = {"a file left behind", [](const std::string& name, const std::string& target) {
                                           return CopyFileA(target.c_str(), name.c_str(), FALSE) != FALSE;
                                         }};
inline const PlantedName kPlantedHardLink = {"a hard link to another file",
                                             [](const std::string& name, const std::string& target) {
                                               return CreateHardLinkA(name.c_str(), target.c_str(), nullptr) != FALSE;
                                             }};
inline const PlantedName kPlantedSymbolicLink = {"a symbolic link to another file",
                                                 [](const std::string& name, const std::string& target) {
                                                   return CreateSymbolicLinkA(name.c_str(), target.c_str(), 0) != FALSE;
                                                 }};

}  // namespace testsupport
