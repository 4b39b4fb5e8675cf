// Memory for a save's level document, kept from one save to the next: on fresh pages the
// document's tens of megabytes cost the main thread more than building it.
//
// While an arena is open on a thread, the XML library takes the memory it asks for on that
// thread from one reserved range, in order; giving such memory back is no work. When the arena
// closes with nothing of the range still held, the next arena starts the range over, on pages
// that are already there. Anything else (other threads, a full range, a second arena opened
// while one is open) goes through the memory functions installed before, the program's own.
#pragma once

#include <cstddef>

namespace QNL {

class SaveDocumentArena {
public:
    // Opens the arena on the calling thread; a document built in it must be gone before the
    // arena closes (declare the arena first).
    SaveDocumentArena();
    ~SaveDocumentArena();
    SaveDocumentArena(const SaveDocumentArena&) = delete;
    SaveDocumentArena& operator=(const SaveDocumentArena&) = delete;

    // False when another arena was open, or the range could not be reserved: the XML library
    // then takes its usual memory.
    bool isOpen() const { return open; }
    // The bytes of the range in use now: documents of this arena and any still held from
    // earlier ones.
    static size_t bytesInUse();
    // Reserves the range and installs its memory functions over those in place now, once; the
    // first arena does it otherwise. The program calls it at its entry, before other threads
    // use the XML library, so that no thread reads the functions while they change.
    static void prepare();

private:
    bool open = false;
};

} // namespace QNL
