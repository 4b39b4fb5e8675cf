// The context's ID3DUserDefinedAnnotation: events become spans of the trace series "D3D11",
// markers become its flags.
#pragma once

#include "plat/d3d11.h"
#include "plat/trace.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat::gfx {

class Context;

class Annotation final : public ID3DUserDefinedAnnotation {
public:
    explicit Annotation(Context& context);
    ~Annotation();
    Annotation(const Annotation&) = delete;
    Annotation& operator=(const Annotation&) = delete;

    // References and interfaces are the context's.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // The nesting depth of the new event (0 for an outermost one).
    INT BeginEvent(LPCWSTR name) override;
    // The depth left after ending the innermost event; -1 when none was open.
    INT EndEvent() override;
    void SetMarker(LPCWSTR name) override;
    // TRUE while a trace is being recorded.
    BOOL GetStatus() override;

private:
    struct Event {
        std::string name;
        std::optional<plat::misc::Span> span;
    };
    Context& context_;
    plat::misc::MarkerSeries series_{"D3D11"};
    std::vector<std::unique_ptr<Event>> open_;
};

} // namespace plat::gfx
