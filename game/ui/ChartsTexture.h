// The chart atlas: up to 108 line charts of 316 x 109 pixels as the cells (zones) of one
// 2048 x 2048 texture, each shown to the GUI as the image "TextureCharts/<zone name>". A chart
// is drawn on the processor into the one shared canvas (RGBA bytes, red lowest) and copied
// into its zone through a small dynamic texture.
//
// Locks, never held inside one another except in this order: the creation lock, then the
// texture lock, the canvas lock or the zone lock; the canvas lock, then the zone lock. The
// creation lock makes a zone's creation and its freeing (its image and its table entry) one
// step each. The canvas lock is the canvas's hand-over: whoever draws a chart holds it
// (lockCanvas) from the clear to the zone's update, so two threads never mix their charts;
// createZone takes it itself, and freeing a zone waits for it, so a chart being drawn keeps
// its zone until its update. The texture transfer needs the render device: on the render
// thread it runs at once, on any other thread the canvas is kept for the zone and the render
// thread's uploadPending copies it.
#pragma once

#include <engine/core/RefPtr.h>

#include <cfloat>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace QNL_CEGUI {
class Direct3D11Texture;
}

namespace QNL {

class Texture;

class ChartsTexture {
public:
    static constexpr int width = 316;
    static constexpr int height = 109;
    static constexpr int columns = 6;
    static constexpr int zoneCount = 108;
    static constexpr int atlasSide = 2048;
    static constexpr int uploadWidth = 512;
    static constexpr int uploadHeight = 256;

    ChartsTexture();
    ~ChartsTexture();
    ChartsTexture(const ChartsTexture&) = delete;
    ChartsTexture& operator=(const ChartsTexture&) = delete;
    static ChartsTexture* getInstance();
    static void destroyInstance();
    static bool hasInstance();

    // Held by the thread that draws a chart, from its clear to its zone's update.
    std::unique_lock<std::mutex> lockCanvas() { return std::unique_lock<std::mutex>(canvasMutex_); }

    // --- zones ---
    // A new zone of that name (nothing when one exists, or when all are taken) with its GUI
    // image and the placeholder cross drawn and uploaded.
    void createZone(const std::string& name);
    // The lowest free zone index; -1, with a line, when all 108 are taken.
    int allocateZone();
    // Destroys the zone's GUI image and forgets the zone; stops when there is none.
    void freeZone(int zone);
    // The same for the zone of that name; false, and nothing done, when the name has none (a
    // zone another thread freed first).
    bool freeZoneNamed(const std::string& name);
    int findZone(const std::string& name);
    // The names of the zones taken, by zone index.
    std::map<int, std::string> getZoneNames();
    void setZoneName(int zone, const std::string& name);
    // "TextureCharts/" + the zone's name, empty for a zone that does not exist.
    std::string getZoneImageName(int zone);
    // Uploads the canvas into the named zone; stops when the name never had one. A name whose
    // zone was refused because all were taken, or was freed (a chart closed, perhaps by another
    // thread while it was drawn), gets a line, and nothing is drawn.
    void updateZone(const std::string& name);
    // Whether updateZone of the name goes on: it has a zone, was refused one or had one freed.
    bool isKnownChart(const std::string& name);
    // Copies the canvas into the zone's cell (caller holds the canvas lock).
    void uploadZone(int zone);
    // The canvases kept by other threads' updates, uploaded on the render thread.
    void uploadPending();
    size_t pendingCount();
    // The canvas kept for the zone (empty when none waits).
    std::vector<uint8_t> pendingPixels(int zone);
    // Creates the atlas, its GUI texture "TextureCharts" and the upload texture once (not
    // without a render device).
    void initTextures();
    static int zoneLeft(int zone) { return (zone % columns) * width; }
    static int zoneTop(int zone) { return (zone / columns) * height; }

    // --- drawing into the canvas (caller holds the canvas lock) ---
    void clear();
    // Blends a colour of coverage a over the pixel; outside the canvas or a = 0: nothing.
    void blendPixel(int x, int y, unsigned c0, unsigned c1, unsigned c2, unsigned a);
    // The same with a packed colour (lowest byte red).
    void blendPixel(int x, int y, uint32_t colour, unsigned a);
    // An anti-aliased line; pixels off the canvas are dropped.
    void drawLine(int x0, int y0, int x1, int y1, uint32_t colour);
    // The values as a polyline across the width, min at row 0 and max at row 109; min FLT_MAX
    // and max -FLT_MAX take the values' own; a series of equal values lies on row 0.
    void drawGraph(const std::vector<float>& values, uint32_t colour, float min = FLT_MAX, float max = -FLT_MAX);

    const uint8_t* pixel(int x, int y) const { return &canvas_[static_cast<size_t>((y * width + x) * 4)]; }
    uint8_t* canvas() { return canvas_.data(); }
    const RefPtr<Texture>& getAtlas() const { return atlas_; }

private:
    void uploadNow(int zone, const uint8_t* pixels);
    // Destroys the image and forgets the zone, which is in the table (creation lock held).
    void releaseZone(int zone, const std::string& imageName);

    std::vector<uint8_t> canvas_;
    std::mutex textureMutex_;
    RefPtr<Texture> atlas_;
    RefPtr<Texture> upload_;
    QNL_CEGUI::Direct3D11Texture* guiTexture_ = nullptr;
    std::mutex zoneMutex_;
    std::mutex creationMutex_;
    std::map<int, std::string> zoneNames_;
    // The names that asked for a zone while all were taken, and those whose zone was freed
    // (under the zone lock); a name leaves both when it gets a zone.
    std::set<std::string> refused_;
    std::set<std::string> closed_;
    // Guards the canvas and the pending uploads.
    std::mutex canvasMutex_;
    std::map<int, std::vector<uint8_t>> pending_;
};

} // namespace QNL
