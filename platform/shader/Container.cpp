#include "shader/Container.h"

#include <cstring>

namespace plat::shader {

namespace {

constexpr char kMagic[4] = {'B', 'R', 'K', 'S'};

class Writer {
public:
    void word(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_.push_back(uint8_t(v >> (8 * i)));
    }
    void text(const std::string& s) {
        word(uint32_t(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool word(uint32_t* v) {
        if (n_ - at_ < 4)
            return false;
        *v = uint32_t(p_[at_]) | uint32_t(p_[at_ + 1]) << 8 | uint32_t(p_[at_ + 2]) << 16 |
             uint32_t(p_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    bool text(std::string* s) {
        uint32_t len = 0;
        if (!word(&len) || n_ - at_ < len)
            return false;
        s->assign(reinterpret_cast<const char*>(p_ + at_), len);
        at_ += len;
        return true;
    }
    // A count whose elements need at least `minBytes` each: guards huge allocations.
    bool count(uint32_t* v, size_t minBytes) { return word(v) && size_t(*v) <= (n_ - at_) / minBytes; }
    bool done() const { return at_ == n_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
};

void writeParameters(Writer& w, const std::vector<Parameter>& list) {
    w.word(uint32_t(list.size()));
    for (const Parameter& p : list) {
        w.text(p.semantic);
        w.word(p.index);
        w.word(p.location);
        w.word(p.componentType);
        w.word(p.mask);
    }
}

bool readParameters(Reader& r, std::vector<Parameter>* list) {
    uint32_t n = 0;
    if (!r.count(&n, 20))
        return false;
    list->resize(n);
    for (Parameter& p : *list)
        if (!r.text(&p.semantic) || !r.word(&p.index) || !r.word(&p.location) || !r.word(&p.componentType) ||
            !r.word(&p.mask))
            return false;
    return true;
}

} // namespace

std::vector<uint8_t> encode(const Container& c) {
    Writer w;
    w.raw(kMagic, 4);
    w.word(kContainerVersion);
    w.word(uint32_t(c.stage));
    w.word(c.flags);
    w.word(uint32_t(c.spirv.size()));
    for (uint32_t v : c.spirv)
        w.word(v);
    const Reflection& r = c.reflection;
    w.word(uint32_t(r.bindings.size()));
    for (const Binding& b : r.bindings) {
        w.text(b.name);
        for (uint32_t v : {b.type, b.bindPoint, b.bindCount, b.flags, b.returnType, b.dimension, b.samples})
            w.word(v);
    }
    w.word(uint32_t(r.constantBuffers.size()));
    for (const ConstantBuffer& cb : r.constantBuffers) {
        w.text(cb.name);
        w.word(cb.size);
        w.word(uint32_t(cb.variables.size()));
        for (const Variable& v : cb.variables) {
            w.text(v.name);
            w.word(v.offset);
            w.word(v.size);
        }
    }
    writeParameters(w, r.inputs);
    writeParameters(w, r.outputs);
    return w.take();
}

std::optional<Container> decode(const void* bytes, size_t size) {
    if (!bytes || size < 4 || std::memcmp(bytes, kMagic, 4) != 0)
        return std::nullopt;
    Reader r(static_cast<const uint8_t*>(bytes) + 4, size - 4);
    Container c;
    uint32_t version = 0, stage = 0, words = 0;
    if (!r.word(&version) || version != kContainerVersion || !r.word(&stage) ||
        stage > uint32_t(Stage::Compute) || !r.word(&c.flags) || !r.count(&words, 4))
        return std::nullopt;
    c.stage = Stage(stage);
    c.spirv.resize(words);
    for (uint32_t& v : c.spirv)
        r.word(&v);
    Reflection& rf = c.reflection;
    uint32_t n = 0;
    if (!r.count(&n, 32))
        return std::nullopt;
    rf.bindings.resize(n);
    for (Binding& b : rf.bindings)
        if (!r.text(&b.name) || !r.word(&b.type) || !r.word(&b.bindPoint) || !r.word(&b.bindCount) ||
            !r.word(&b.flags) || !r.word(&b.returnType) || !r.word(&b.dimension) || !r.word(&b.samples))
            return std::nullopt;
    if (!r.count(&n, 12))
        return std::nullopt;
    rf.constantBuffers.resize(n);
    for (ConstantBuffer& cb : rf.constantBuffers) {
        uint32_t vars = 0;
        if (!r.text(&cb.name) || !r.word(&cb.size) || !r.count(&vars, 12))
            return std::nullopt;
        cb.variables.resize(vars);
        for (Variable& v : cb.variables)
            if (!r.text(&v.name) || !r.word(&v.offset) || !r.word(&v.size))
                return std::nullopt;
    }
    if (!readParameters(r, &rf.inputs) || !readParameters(r, &rf.outputs) || !r.done())
        return std::nullopt;
    return c;
}

void splitSemantic(const std::string& semantic, std::string* name, uint32_t* index) {
    size_t end = semantic.size();
    while (end > 0 && semantic[end - 1] >= '0' && semantic[end - 1] <= '9')
        --end;
    *name = semantic.substr(0, end);
    *index = 0;
    // At most 9 digits, so the index never overflows.
    if (end < semantic.size() && semantic.size() - end <= 9)
        *index = uint32_t(std::stoul(semantic.substr(end)));
}

} // namespace plat::shader
