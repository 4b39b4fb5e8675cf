#include "gfx/Annotation.h"

#include "base/Config.h"
#include "gfx/Objects.h"
#include "plat/text.h"

namespace plat::gfx {

namespace {

std::string narrowName(LPCWSTR name) {
    return name ? plat::base::wideToUtf8(name) : std::string();
}

} // namespace

Annotation::Annotation(Context& context) : context_(context) {}

Annotation::~Annotation() {
    while (!open_.empty())
        open_.pop_back();
}

HRESULT Annotation::QueryInterface(REFIID riid, void** object) {
    return context_.QueryInterface(riid, object);
}

ULONG Annotation::AddRef() {
    return context_.AddRef();
}

ULONG Annotation::Release() {
    return context_.Release();
}

INT Annotation::BeginEvent(LPCWSTR name) {
    auto event = std::make_unique<Event>();
    event->name = narrowName(name);
    event->span.emplace(series_, event->name.c_str());
    open_.push_back(std::move(event));
    return static_cast<INT>(open_.size()) - 1;
}

INT Annotation::EndEvent() {
    if (open_.empty()) {
        journalWarning("ID3DUserDefinedAnnotation::EndEvent: no event is open");
        return -1;
    }
    open_.pop_back();
    return static_cast<INT>(open_.size());
}

void Annotation::SetMarker(LPCWSTR name) {
    series_.writeFlag(narrowName(name).c_str());
}

BOOL Annotation::GetStatus() {
    const bool tracing =
        plat::base::config::cached([] { return !plat::base::config::get("BRK_TRACE_FILE").empty(); });
    return tracing ? TRUE : FALSE;
}

} // namespace plat::gfx
