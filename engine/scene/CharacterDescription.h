// Character descriptions: a small XML file naming a skeleton archive, a body prefab and the
// animation clips, turned into a new character.
//
//   <skeleton>anim/deer.skel</skeleton>
//   <prefab>animals/deer.prefab</prefab>
//   <animations><animation name="walk" file="anim/deer_walk.anim"/>...</animations>
//
// The three elements sit directly under the document; each byte of the file is one character.
#pragma once

#include <memory>
#include <string>

namespace QNL {

class SkeletalCharacter;

// A new character owned by the caller, or none (logged) when the file is missing, does not
// parse or lacks an element. A missing skeleton, body or clip stops the program.
std::unique_ptr<SkeletalCharacter> loadCharFromConfig(const std::wstring& path);

} // namespace QNL
