// A character description ("anim/<name>.xml") as living objects, flocks and the bow tool read
// it, the file's bytes served by the file layer, into a new character: its skeleton, body and
// clips (each named part answered by FuzzCharacterParts.cpp).
#include "tests/fuzz/FuzzReadFile.h"
#include "engine/scene/CharacterDescription.h"
#include "engine/scene/SkeletalCharacter.h"
#include "tests/fuzz/FuzzStop.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    fuzzfile::serve(data, size);
    FuzzStop::run([&] {
        const std::unique_ptr<QNL::SkeletalCharacter> character = QNL::loadCharFromConfig(L"anim/fuzz.xml");
        if (!character)
            return;
        for (size_t line = 0; line < character->getLinesCount(); ++line)
            static_cast<void>(character->hasAnimation(character->getLine(line).name));
    });
    return 0;
}
