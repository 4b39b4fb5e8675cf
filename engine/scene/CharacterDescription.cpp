#include "engine/scene/CharacterDescription.h"

#include "engine/core/FS.h"
#include "engine/core/FileData.h"
#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"
#include "engine/render/Utils.h"
#include "engine/scene/SkeletalCharacter.h"

#include <pugixml.hpp>

#include <new>
#include <stdexcept>

namespace QNL {

namespace {

// The element's first plain or CDATA text.
std::wstring textOf(const pugi::xml_node& element) {
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return pugi::as_wide(child.value());
    return std::wstring();
}

} // namespace

std::unique_ptr<SkeletalCharacter> loadCharFromConfig(const std::wstring& file) {
    std::unique_ptr<SkeletalCharacter> result;
    guardedStep(QNL_HERE, "loadCharFromConfig", [&] {
        const std::wstring path = normalizePath(file);
        const std::string name = wideToNarrow(path);
        const FileData data = FS::readFile(path);
        if (data.size == 0) {
            QLOG(2) << "Failed to open skeleton file " << name << ".";
            return;
        }
        // Every byte is one character, sign-extended as the wide text of the file.
        std::wstring text(data.size, L'\0');
        for (uint32_t i = 0; i < data.size; ++i)
            text[i] = static_cast<wchar_t>(static_cast<int16_t>(static_cast<int8_t>(data.data[i])) & 0xFFFF);
        pugi::xml_document document;
        const std::string utf8 = pugi::as_utf8(text);
        if (!document.load_buffer(utf8.data(), utf8.size())) {
            QLOG(0) << "loadCharFromConfig[" << name << "] load XML failed!";
            return;
        }
        const pugi::xml_node skeleton = document.child("skeleton");
        const pugi::xml_node prefab = document.child("prefab");
        const pugi::xml_node animations = document.child("animations");
        if (!skeleton) {
            QLOG(2) << "No skeleton";
        }
        if (!prefab) {
            QLOG(2) << "No prefab";
        }
        if (!animations) {
            QLOG(2) << "No animations";
        }
        if (!skeleton || !prefab || !animations)
            return;
        auto character = std::unique_ptr<SkeletalCharacter>(new (std::nothrow) SkeletalCharacter());
        if (!character) {
            QLOG_STOP << "SkeletalCharacter is NULL";
            return;
        }
        if (!character->setup(textOf(skeleton), textOf(prefab)))
            throw std::runtime_error("no skeleton [" + wideToNarrow(textOf(skeleton)) + "]");
        for (pugi::xml_node animation : animations.children("animation")) {
            const pugi::xml_attribute clipName = animation.attribute("name");
            const pugi::xml_attribute clipFile = animation.attribute("file");
            if (!clipName || !clipFile) {
                QLOG(2) << "bad animation";
                continue;
            }
            character->addAnimation(wideToNarrow(pugi::as_wide(clipName.value())), pugi::as_wide(clipFile.value()));
        }
        result = std::move(character);
    });
    return result;
}

} // namespace QNL
