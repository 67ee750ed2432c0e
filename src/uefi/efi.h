// The firmware as this application sees it: the system table, the boot
// services and the few protocols it opens, declared with the layout the
// firmware gives them (x64, the Microsoft calling convention that the target
// gives every function). Only what the application calls has a
// type; the other entries keep their place as opaque pointers.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace efi {

using Status = uint64_t;
using Handle = void*;
using Event = void*;
using Char16 = char16_t;

constexpr Status kSuccess = 0;
// The top bit marks an error and the low bits number it: kNotFound is 0x800000000000000E.
// Comparing with the bare number 14 would not match.
constexpr Status kError = 1ull << 63;
constexpr Status kLoadError = kError | 1;
constexpr Status kUnsupported = kError | 3;
constexpr Status kNotReady = kError | 6;
constexpr Status kNotFound = kError | 14;

// 16 bytes without padding (4 + 2 + 2 + 8). The first three fields are integers in the machine's
// byte order, so they are written as numbers, while d is written byte by byte.
struct Guid {
    uint32_t a;
    uint16_t b, c;
    uint8_t d[8];
};

// 24 bytes, so the first entry of each table that begins with it lies at offset 24.
struct TableHeader {
    uint64_t signature;
    uint32_t revision, headersize, crc32, reserved;
};

// ---- text in and out ---------------------------------------------------------

struct InputKey {
    uint16_t scancode;
    Char16 unicodechar;
};

// Each function takes the interface itself as its first argument, as C has no implicit this.
// waitforkey is an event to wait on, not a function to call.
struct SimpleTextInput {
    Status (*reset)(SimpleTextInput*, bool extended);
    Status (*readkeystroke)(SimpleTextInput*, InputKey*);
    Event waitforkey;
};

// Aligned to 4 bytes, so in KeyData it follows the 4 bytes of InputKey directly, at offset 4.
struct KeyState {
    uint32_t shiftstate;
    uint8_t togglestate;
};
// The modifier bits below mean something only when this bit is set in shiftstate too.
constexpr uint32_t kShiftStateValid = 0x80000000u;
constexpr uint32_t kRightControl = 0x04, kLeftControl = 0x08;

struct KeyData {
    InputKey key;
    KeyState state;
};

struct SimpleTextInputEx {
    Status (*reset)(SimpleTextInputEx*, bool extended);
    Status (*readkeystrokeex)(SimpleTextInputEx*, KeyData*);
    Event waitforkeyex;
    void* setstate;
    void* registerkeynotify;
    void* unregisterkeynotify;
};
constexpr Guid kSimpleTextInputExGuid = {0xdd9e7534, 0x7762, 0x4698, {0x8c, 0x14, 0xf5, 0x85, 0x17, 0xa6, 0x25, 0xaa}};

// The members keep the firmware's order, so an entry that is not called still has to hold its 8
// bytes.
struct SimpleTextOutput {
    Status (*reset)(SimpleTextOutput*, bool extended);
    Status (*outputstring)(SimpleTextOutput*, const Char16*);
    void* teststring;
    void* querymode;
    void* setmode;
    Status (*setattribute)(SimpleTextOutput*, uint64_t attribute);
    Status (*clearscreen)(SimpleTextOutput*);
    void* setcursorposition;
    Status (*enablecursor)(SimpleTextOutput*, bool visible);
    void* mode;
};

// ---- graphics ------------------------------------------------------------

enum PixelFormat : uint32_t { kRgbx = 0, kBgrx = 1, kBitMask = 2, kBltOnly = 3 };

// pixelsperscanline may be larger than width, so a row of the framebuffer starts at y *
// pixelsperscanline, not y * width. The masks describe the pixel only when format is kBitMask.
struct ModeInfo {
    uint32_t version;
    uint32_t width, height;
    PixelFormat format;
    uint32_t redmask, greenmask, bluemask, reservedmask;
    uint32_t pixelsperscanline;
};

// info is a pointer to the current mode's description, not a copy. The framebuffer's address is a
// plain integer and has to be cast before use; with kBltOnly there is no framebuffer to address
// and only blt draws.
struct GraphicsMode {
    uint32_t maxmode;
    uint32_t mode;
    ModeInfo* info;
    uint64_t sizeofinfo;
    uint64_t framebufferbase;
    uint64_t framebuffersize;
};

// One pixel of a block transfer: blue, green, red and a byte unused.
struct BltPixel {
    // In little-endian memory this is the byte order of a 0xAARRGGBB word: 0xFF102030 reads as
    // blue 0x30, green 0x20, red 0x10, reserved 0xFF.
    uint8_t blue, green, red, reserved;
};
enum BltOperation : uint32_t { kVideoFill = 0, kVideoToBuffer = 1, kBufferToVideo = 2 };

struct GraphicsOutput {
    Status (*querymode)(GraphicsOutput*, uint32_t mode, uint64_t* size, ModeInfo** info);
    Status (*setmode)(GraphicsOutput*, uint32_t mode);
    // delta is the length of a row of buffer in bytes, not pixels; it matters when the rectangle
    // is narrower than the buffer's rows.
    Status (*blt)(GraphicsOutput*, BltPixel* buffer, BltOperation op, uint64_t sx, uint64_t sy, uint64_t dx,
                  uint64_t dy, uint64_t width, uint64_t height, uint64_t delta);
    GraphicsMode* mode;
};
constexpr Guid kGraphicsOutputGuid = {0x9042a9de, 0x23dc, 0x4a38, {0x96, 0xfb, 0x7a, 0xde, 0xd0, 0x80, 0x51, 0x6a}};

// ---- the image and its files -------------------------------------------------

struct SystemTable;

// The compiler pads revision to 8 bytes before parent, and loadoptionssize likewise before
// loadoptions. That size counts bytes, so a text of 16-bit characters has half as many characters.
struct LoadedImage {
    uint32_t revision;
    Handle parent;
    SystemTable* systemtable;
    Handle device;
    void* filepath;
    void* reserved;
    uint32_t loadoptionssize;
    void* loadoptions;
    void* imagebase;
    uint64_t imagesize;
    uint32_t codetype, datatype;
    void* unload;
};
constexpr Guid kLoadedImageGuid = {0x5b1b31a1, 0x9562, 0x11d2, {0x8e, 0x3f, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

struct File {
    uint64_t revision;
    // Hands back a new File through opened, which has its own close.
    Status (*open)(File*, File** opened, const Char16* name, uint64_t mode, uint64_t attributes);
    Status (*close)(File*);
    void* remove;
    // size goes both ways: the buffer's capacity on the way in, the bytes read on the way out,
    // with 0 at the end of the file.
    Status (*read)(File*, uint64_t* size, void* buffer);
    void* write;
    void* getposition;
    void* setposition;
    void* getinfo;
    void* setinfo;
    void* flush;
};
constexpr uint64_t kFileModeRead = 1;

struct SimpleFileSystem {
    uint64_t revision;
    Status (*openvolume)(SimpleFileSystem*, File** root);
};
constexpr Guid kSimpleFileSystemGuid = {0x964e5b22, 0x6459, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

// ---- the timer tick (a protocol of the platform, not of UEFI: optional) ------

struct TimerArch {
    // startclock saves the old period before it sets 10000 units (1 ms), and stopclock puts it
    // back. Where the protocol is not found, the clock runs with the firmware's own tick.
    void* registerhandler;
    Status (*settimerperiod)(TimerArch*, uint64_t period);  // in units of 100 ns
    Status (*gettimerperiod)(TimerArch*, uint64_t* period);
    void* generatesoftinterrupt;
};
constexpr Guid kTimerArchGuid = {0x26baccb3, 0x6f42, 0x11d4, {0xbc, 0xe7, 0x00, 0x80, 0xc7, 0x3c, 0x88, 0x81}};

// ---- the boot services -------------------------------------------------------

enum MemoryType : uint32_t { kLoaderData = 2 };
// kTimerRelative counts from the call. sleepuntil rounds up to whole units so as not to wake
// early: 250 ns becomes (250 + 99) / 100 = 3 units.
enum TimerDelay : uint32_t { kTimerCancel = 0, kTimerPeriodic = 1, kTimerRelative = 2 };
// startclock creates its event with this type alone and no notify function, because the event is
// only waited for.
constexpr uint32_t kEvtTimer = 0x80000000u;

// Calls go through fixed offsets, so adding, dropping or reordering an entry would make every
// later one call the wrong service. After the 24-byte header each entry takes 8 bytes.
struct BootServices {
    TableHeader hdr;
    void* raisetpl;
    void* restoretpl;
    void* allocatepages;
    void* freepages;
    void* getmemorymap;
    Status (*allocatepool)(MemoryType, uint64_t size, void** buffer);
    Status (*freepool)(void*);
    Status (*createevent)(uint32_t type, uint64_t tpl, void* notify, void* context, Event* event);
    Status (*settimer)(Event, TimerDelay, uint64_t triggertime);  // in units of 100 ns
    // Blocks until one of the count events is signalled and stores its position in index;
    // sleepuntil passes a single event.
    Status (*waitforevent)(uint64_t count, Event* events, uint64_t* index);
    void* signalevent;
    Status (*closeevent)(Event);
    Status (*checkevent)(Event);
    void* installprotocolinterface;
    void* reinstallprotocolinterface;  // (Handle, const Guid*, void* old, void* new)
    void* uninstallprotocolinterface;
    Status (*handleprotocol)(Handle, const Guid*, void** interface);
    void* reserved;
    void* registerprotocolnotify;
    void* locatehandle;
    void* locatedevicepath;
    void* installconfigurationtable;
    void* loadimage;
    void* startimage;
    Status (*exit)(Handle, Status, uint64_t datasize, Char16* data);
    void* unloadimage;
    void* exitbootservices;
    void* getnextmonotoniccount;
    // Busy waiting in microseconds, unlike settimer's units of 100 ns; startclock measures the
    // counter against it.
    Status (*stall)(uint64_t microseconds);
    Status (*setwatchdogtimer)(uint64_t seconds, uint64_t code, uint64_t datasize, Char16* data);
    void* connectcontroller;
    void* disconnectcontroller;
    void* openprotocol;
    void* closeprotocol;
    void* openprotocolinformation;
    void* protocolsperhandle;
    void* locatehandlebuffer;
    Status (*locateprotocol)(const Guid*, void* registration, void** interface);
};
// Checks points spread over the table, so a lost entry shows at compile time: allocatepool follows
// five entries, 24 + 5 * 8 = 64, and stall 28 entries, 24 + 28 * 8 = 248.
static_assert(offsetof(BootServices, allocatepool) == 64 && offsetof(BootServices, handleprotocol) == 152 &&
                  offsetof(BootServices, exit) == 216 && offsetof(BootServices, stall) == 248 &&
                  offsetof(BootServices, locateprotocol) == 320,
              "the boot services' table");

// firmwarerevision is followed by 4 bytes of padding, which puts consoleinhandle at 40 and conout
// at 64, as the assertion below expects.
struct SystemTable {
    TableHeader hdr;
    Char16* firmwarevendor;
    uint32_t firmwarerevision;
    Handle consoleinhandle;
    SimpleTextInput* conin;
    Handle consoleouthandle;
    SimpleTextOutput* conout;
    Handle stderrhandle;
    // The underscore keeps the name clear of the standard library's stderr macro.
    SimpleTextOutput* stderr_;
    void* runtimeservices;
    BootServices* bootservices;
    uint64_t tableentries;
    void* configurationtable;
};
static_assert(offsetof(SystemTable, conout) == 64 && offsetof(SystemTable, bootservices) == 96,
              "the system table");

// The application's image and the firmware's tables, from the entry on.
extern Handle image;
extern SystemTable* st;
// Has to be set before startclock, which calls through it at once.
extern BootServices* bs;

}  // namespace efi
