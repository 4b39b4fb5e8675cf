// The input mask of the tutorial and scripted scenes: the window manager holds one group of
// masks while a script restricts where the player may click; a click goes through when one
// member lets it. Main thread and script threads; no lock.
#pragma once

#include <CEGUI/Event.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace CEGUI {
class Window;
}

namespace QNL {

class MaskIgnore {
public:
    virtual ~MaskIgnore() = default;
    // Whether a click at GUI pixel (x, y) may go through.
    virtual bool isIgnored(int x, int y) const = 0;
    // Re-reads what the mask follows.
    virtual void refresh() {}
};

// Lets nothing through.
class MaskIgnoreNothing : public MaskIgnore {
public:
    bool isIgnored(int, int) const override { return false; }
};

// Owns its members; lets a click through when one of them does.
class MaskIgnoreGroup : public MaskIgnore {
public:
    void add(std::unique_ptr<MaskIgnore> mask) { members_.push_back(std::move(mask)); }
    size_t size() const { return members_.size(); }
    bool isIgnored(int x, int y) const override;
    void refresh() override;

private:
    std::vector<std::unique_ptr<MaskIgnore>> members_;
};

// The object under the cursor (the nearer of the picked building and citizen, a tie to the
// building; none counts as id 0) must be this one.
class MaskIgnoreObject : public MaskIgnore {
public:
    explicit MaskIgnoreObject(uint32_t uid) : uid_(uid) {}
    bool isIgnored(int, int) const override;

private:
    uint32_t uid_;
};

// A citizen must be under the cursor, nearer than any building there.
class MaskIgnoreCitizen : public MaskIgnore {
public:
    bool isIgnored(int, int) const override;
};

// A rectangle in GUI pixels less a border of 3 pixels.
class MaskIgnoreRect : public MaskIgnore {
public:
    MaskIgnoreRect(int left, int top, int width, int height) : left(left), top(top), width(width), height(height) {}
    bool isIgnored(int x, int y) const override {
        return x >= left + 3 && x <= left + width - 3 && y >= top + 3 && y <= top + height - 3;
    }

protected:
    int left, top, width, height;
};

// The rectangle of a GUI window (not owned): its size as built, its place followed on every
// refresh. A window destroyed while followed is forgotten and the mask then lets nothing through.
class MaskIgnoreGuiElement : public MaskIgnoreRect {
public:
    explicit MaskIgnoreGuiElement(CEGUI::Window* window);
    ~MaskIgnoreGuiElement() override;
    MaskIgnoreGuiElement(const MaskIgnoreGuiElement&) = delete;
    MaskIgnoreGuiElement& operator=(const MaskIgnoreGuiElement&) = delete;
    void refresh() override;

private:
    CEGUI::Event::Connection windowGone_;
    CEGUI::Window* window_;
};

} // namespace QNL
