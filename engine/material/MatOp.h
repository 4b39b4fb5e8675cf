// A node of a material scheme's graph. A node has numbered input and output slots, a few
// values read from the scheme file and writes one HLSL statement, "<type> <var> = <expr>",
// into its scheme's GetMaterialSetup function. It reaches its neighbours only through its
// scheme, by UID. Slot indices: k >= 0 is output k, ~i (negative) is input i.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pugi {
class xml_node;
}

namespace QNL {

class MaterialSheme;

// 16 bytes, compared byte for byte.
using MatOpUid = std::array<uint8_t, 16>;

struct SlotInfo {
    // Float components, 1 to 4; 0 is "any" for an input and "unknown" for an output.
    int dimension = 0;
    std::wstring name;
    // Empty, or the swizzle that selects this output from the node's variable.
    std::wstring swizzle;
};

// A slot of a node class's constant tables.
struct SlotText {
    int dimension;
    const wchar_t* name;
    const wchar_t* swizzle;
};

// A constant table of slots, in slot order; empty by default.
class SlotTable {
public:
    constexpr SlotTable() = default;
    template <std::size_t N>
    constexpr SlotTable(const SlotText (&slots)[N]) : m_slots(slots), m_count(static_cast<int>(N)) {}

    constexpr int count() const { return m_count; }
    constexpr const SlotText* slots() const { return m_slots; }

private:
    const SlotText* m_slots = nullptr;
    int m_count = 0;
};

// The editor's node groups: the material output, per-pixel inputs, view/time/facing, constants
// and math.
enum class MatOpGroup { Output = 0, PerPixel = 1, View = 2, Constant = 3, Math = 4 };

class MatOp {
public:
    // Draws a random version-4 UID from a generator of the node's own (no shared state).
    explicit MatOp(MaterialSheme* sheme);
    virtual ~MatOp();
    MatOp(const MatOp&) = delete;
    MatOp& operator=(const MatOp&) = delete;

    // Editor options; only the view and normal vectors have one.
    virtual void resetOptions();
    virtual void describeOptions(pugi::xml_node& element);
    virtual void applyOption(const pugi::xml_node& value);
    virtual void loadOptions(const pugi::xml_node& element);
    virtual void saveOptions(pugi::xml_node& element);

    virtual std::wstring typeName() const = 0;
    virtual int inSlotsCount() const = 0;
    virtual int outSlotsCount() const = 0;
    // A MatOpGroup value.
    virtual int group() const = 0;
    virtual int slotDimension(int slot) const;
    virtual std::wstring slotName(int slot) const;
    virtual std::wstring slotSwizzle(int slot) const;
    virtual SlotInfo slotInfo(int slot) const = 0;
    // The node's statement without the closing semicolon.
    virtual std::wstring emitCode() = 0;
    virtual std::wstring inSlotName(int input) const;
    virtual std::wstring outSlotName(int output) const;

    // Type name, "_" and the UID as 32 hex digits, low nibble first.
    std::wstring varName() const;
    // "float" for dimension 1 of output 0, else "float" and the dimension.
    std::wstring typeText() const;

    MatOpUid m_uid{};
    std::wstring m_str;
    std::wstring m_comment;
    float m_val[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    MaterialSheme* m_pSheme;
    bool m_collapsed = false;
    float m_x = 0.0f;
    float m_y = 0.0f;

protected:
    // What feeds input i, through the scheme: the expression (empty when unconnected) and
    // its dimension (0 when unconnected).
    std::wstring in(int input) const;
    int dim(int input) const;
    // "<type> <var> = ".
    std::wstring head() const;
    // The slot of index slot in the tables of a class; nothing past either end.
    static SlotInfo tableSlot(int slot, SlotTable inputs, SlotTable outputs);
    // A value as the wide stream writes a float by default (6 significant digits).
    static std::wstring valueText(float value);
    // A value in fixed notation with 3 decimals, for output labels.
    static std::wstring formatConstantLabel(float value);
};

using MatOpFactory = MatOp* (*)(MaterialSheme* owner, float x, float y);

} // namespace QNL
