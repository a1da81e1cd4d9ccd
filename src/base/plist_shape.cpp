// SPDX-License-Identifier: MIT
#include "base/plist_shape.h"

#include <cstdint>
#include <vector>

namespace lumeto {

namespace {

// ---- binary: "bplist00", objects, a table of their offsets, a 32-byte trailer ----

constexpr std::string_view kBinaryMagic = "bplist00";
// Together with the 8-byte magic this makes 40 bytes the least a binary list can have.
constexpr std::size_t kTrailerSize = 32;

// Reads an unsigned number of 1 to 8 bytes, most significant first: 01 02 gives 258. Any other
// size, or a range running past the end, gives nothing. The position is compared with the length
// before the subtraction, which could otherwise wrap around.
std::optional<std::uint64_t> bigEndian(std::string_view bytes, std::uint64_t at, std::size_t size) {
    if (size == 0 || size > 8 || at > bytes.size() || bytes.size() - at < size) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Without the cast a byte of 0x80 or more could be sign-extended and overwrite the higher
        // bits.
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

// The trailer's fields, as filled in by binaryProblem. They are checked there before offsetOf is
// first called, and the object numbers passed in are below objectCount.
struct BinaryList {
    std::string_view bytes;
    std::size_t offsetSize = 0;
    std::size_t refSize = 0;
    std::uint64_t objectCount = 0;
    std::uint64_t top = 0;
    std::uint64_t offsetTable = 0;

    // With a table at 100 and 2-byte offsets, object 3 has its entry at bytes 106 and 107. The
    // offset found there is still unchecked, so callers compare it with the start of the table.
    std::optional<std::uint64_t> offsetOf(std::uint64_t object) const {
        return bigEndian(bytes, offsetTable + object * offsetSize, offsetSize);
    }
};

// Where the references of a container start and how many there are (keys and values for a
// dictionary); nothing for a value that holds no others; a problem for bytes that do not hold up.
struct Children {
    // A byte position in the file, not an object number.
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    bool dictionary = false;  // the first half of the references are its keys
};

// Whether the object is a string (ASCII or UTF-16) without NUL, as a dictionary's keys must
// be: libplist would take any object for a key, or a key holding NUL, and then assert on it.
bool isKeyString(const BinaryList& list, std::uint64_t object) {
    const auto offset = list.offsetOf(object);
    if (!offset || *offset >= list.offsetTable) {
        return false;
    }
    const auto marker = static_cast<std::uint8_t>(list.bytes[*offset]);
    const unsigned kind = marker >> 4;
    // The high half of the marker is the type: 5 is an ASCII string, 6 a UTF-16 one.
    if (kind != 0x5 && kind != 0x6) {
        return false;
    }
    std::uint64_t length = marker & 0x0F;
    std::uint64_t first = *offset + 1;
    // Lengths up to 14 fit in the marker. 15 means that an integer object with the real length
    // follows: its high half is 1, and its low half is the power of two giving its width. Bytes 5F
    // 10 14 mean width 1 and length 20, with the text starting 3 bytes after the marker.
    if (length == 0x0F) {
        const auto sizeMarker = bigEndian(list.bytes, first, 1);
        if (!sizeMarker || (*sizeMarker >> 4) != 0x1 || (*sizeMarker & 0x0F) > 3) {
            return false;
        }
        const std::size_t width = std::size_t{1} << (*sizeMarker & 0x0F);
        const auto counted = bigEndian(list.bytes, first + 1, width);
        if (!counted) {
            return false;
        }
        length = *counted;
        first += 1 + width;
    }
    // The length of a UTF-16 string counts 2-byte units, not bytes.
    const std::uint64_t unit = kind == 0x6 ? 2 : 1;
    if (length > (list.offsetTable - first) / unit) {
        return false;
    }
    for (std::uint64_t i = 0; i < length; ++i) {
        const std::uint64_t at = first + i * unit;
        // In UTF-16 a single zero byte is normal, as "A" is 00 41; only a unit with both bytes
        // zero is NUL.
        const bool zero = unit == 1 ? list.bytes[at] == '\0'
                                    : list.bytes[at] == '\0' && list.bytes[at + 1] == '\0';
        if (zero) {
            return false;
        }
    }
    return true;
}

// Has three outcomes: a container's references, nothing for a value without children, or nothing
// with `broken` set. The caller has to test `broken` first, because the last two return the same
// thing.
std::optional<Children> childrenOf(const BinaryList& list, std::uint64_t object, bool& broken) {
    const auto offset = list.offsetOf(object);
    if (!offset || *offset >= list.offsetTable) {
        broken = true;
        return std::nullopt;
    }
    const auto marker = static_cast<std::uint8_t>(list.bytes[*offset]);
    const unsigned kind = marker >> 4;
    // Types A, C and D are arrays, sets and dictionaries.
    if (kind != 0xA && kind != 0xC && kind != 0xD) {
        return std::nullopt;
    }
    std::uint64_t count = marker & 0x0F;
    std::uint64_t first = *offset + 1;
    if (count == 0x0F) {
        const auto sizeMarker = bigEndian(list.bytes, first, 1);
        if (!sizeMarker || (*sizeMarker >> 4) != 0x1 || (*sizeMarker & 0x0F) > 3) {
            broken = true;
            return std::nullopt;
        }
        const std::size_t width = std::size_t{1} << (*sizeMarker & 0x0F);
        const auto counted = bigEndian(list.bytes, first + 1, width);
        if (!counted) {
            broken = true;
            return std::nullopt;
        }
        count = *counted;
        first += 1 + width;
    }
    // A dictionary states its number of pairs, and all key references come before the value
    // references: 3 pairs are 6 references.
    if (kind == 0xD) {
        count *= 2;
    }
    if (count > (list.offsetTable - first) / list.refSize) {
        broken = true;
        return std::nullopt;
    }
    return Children{first, count, kind == 0xD};
}

// Returns the text of the first problem found, or nothing. The wording matters, because
// checkPlistShape tells a limit from damage by how the text begins.
std::optional<std::string> binaryProblem(std::string_view bytes, const PlistLimits& limits) {
    if (bytes.size() < kBinaryMagic.size() + kTrailerSize) {
        return "a binary property list too short to hold its trailer";
    }
    const std::uint64_t trailer = bytes.size() - kTrailerSize;
    BinaryList list;
    list.bytes = bytes;
    list.offsetSize = static_cast<std::uint8_t>(bytes[trailer + 6]);
    list.refSize = static_cast<std::uint8_t>(bytes[trailer + 7]);
    // These three reads cannot fail: the length check above guarantees that the whole trailer is
    // present.
    list.objectCount = *bigEndian(bytes, trailer + 8, 8);
    list.top = *bigEndian(bytes, trailer + 16, 8);
    list.offsetTable = *bigEndian(bytes, trailer + 24, 8);
    // The order matters: the offset size is known to be nonzero before it divides, and the table
    // to lie before the trailer before the subtraction. Dividing avoids the overflow that count
    // times size could cause. An empty object table is refused too, as no top object can be below
    // zero.
    if (list.offsetSize == 0 || list.offsetSize > 8 || list.refSize == 0 || list.refSize > 8 ||
        list.offsetTable < kBinaryMagic.size() || list.offsetTable > trailer ||
        list.objectCount > (trailer - list.offsetTable) / list.offsetSize ||
        list.top >= list.objectCount) {
        return "a binary property list whose trailer does not hold up";
    }
    // Checked before the two vectors below are sized by this number from the file.
    if (list.objectCount > limits.maxValues) {
        return "a property list of more than " + std::to_string(limits.maxValues) + " values";
    }

    // Depth-first over the references, each object once: its expanded size is remembered,
    // an object met again while it is still open is a cycle.
    enum class State : std::uint8_t { unseen, open, done };
    std::vector<State> state(list.objectCount, State::unseen);
    std::vector<std::uint32_t> expanded(list.objectCount, 0);
    // A container being walked: `next` counts the references already taken, and `total` its
    // expanded size so far, starting at 1 for the container itself.
    struct Frame {
        std::uint64_t object;
        Children children;
        std::uint64_t next;
        std::uint64_t total;
    };
    // The walk keeps its own stack instead of recursing, so nesting in the file does not use up
    // the call stack.
    std::vector<Frame> stack;
    bool broken = false;
    // Begins an object. One without children is finished at once with size 1 and gets no frame,
    // while a container is left open on the stack for the loop to walk.
    const auto enter = [&](std::uint64_t object) -> std::optional<std::string> {
        const auto children = childrenOf(list, object, broken);
        if (broken) {
            return "a binary property list with a value that does not hold up";
        }
        if (!children) {
            state[object] = State::done;
            expanded[object] = 1;
            return std::nullopt;
        }
        // The stack holds the containers open above this one, so with a limit of 32 the 33rd is
        // refused.
        if (stack.size() >= limits.maxDepth) {
            return "a property list nested more than " + std::to_string(limits.maxDepth) +
                   " levels deep";
        }
        state[object] = State::open;
        stack.push_back(Frame{object, *children, 0, 1});
        return std::nullopt;
    };
    if (auto problem = enter(list.top)) {
        return problem;
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // All references are taken, so the size is final and is added to the parent, which is now
        // on top of the stack.
        if (frame.next == frame.children.count) {
            state[frame.object] = State::done;
            expanded[frame.object] = static_cast<std::uint32_t>(frame.total);
            const std::uint64_t total = frame.total;
            stack.pop_back();
            if (!stack.empty()) {
                stack.back().total += total;
                if (stack.back().total > limits.maxValues) {
                    return "a property list of more than " + std::to_string(limits.maxValues) +
                           " values";
                }
            }
            continue;
        }
        const auto child =
            bigEndian(bytes, frame.children.first + frame.next * list.refSize, list.refSize);
        // Advanced before enter is called, since pushing a frame can move the stack's storage and
        // leave `frame` dangling.
        ++frame.next;
        if (!child || *child >= list.objectCount) {
            return "a binary property list with a reference that does not hold up";
        }
        // `next` already counts this reference, so in a dictionary of 2 pairs the keys are those
        // with `next` 1 and 2 out of 4.
        if (frame.children.dictionary && frame.next <= frame.children.count / 2 &&
            !isKeyString(list, *child)) {
            return "a binary property list with a dictionary key that is no string or holds NUL";
        }
        switch (state[*child]) {
            case State::open:
                return "a binary property list that holds itself";
            // A shared object counts in full at each reference. An array of 10 distinct plain
            // values has size 11; another array naming it 10 times has size 1 + 110 = 111, though
            // only 12 objects are stored.
            case State::done:
                frame.total += expanded[*child];
                if (frame.total > limits.maxValues) {
                    return "a property list of more than " + std::to_string(limits.maxValues) +
                           " values";
                }
                break;
            case State::unseen:
                if (auto problem = enter(*child)) {
                    return problem;
                }
                // Done at this point means the child had no children. A container is still open
                // and adds its size when its frame is popped. The stack is asked again because
                // `frame` may no longer be valid.
                if (state[*child] == State::done) {
                    stack.back().total += 1;
                }
                break;
        }
    }
    return std::nullopt;
}

// ---- XML: count the open arrays and dictionaries, and every element ----

std::optional<std::string> xmlProblem(std::string_view text, const PlistLimits& limits) {
    // Scans tags without parsing. Each opening tag counts as an element, including plist and key,
    // so a list holding one dictionary with one key and a true value counts 4.
    std::size_t depth = 0;
    std::size_t elements = 0;
    std::size_t at = 0;
    // Searches from the current position. An unterminated construct moves to the end of the text,
    // which ends the loop.
    const auto skipPast = [&](std::string_view end) {
        const std::size_t found = text.find(end, at);
        at = found == std::string_view::npos ? text.size() : found + end.size();
    };
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        // Comments and CDATA are matched before the general "<!" case, as they may contain ">" and
        // text that looks like tags.
        if (rest.starts_with("<!--")) {
            skipPast("-->");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
            continue;
        }
        if (rest.starts_with("<?") || rest.starts_with("<!")) {
            skipPast(">");
            continue;
        }
        const std::size_t close = rest.find('>');
        // An unfinished tag ends the scan without a problem; judging it is left to the parser.
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view tag = rest.substr(1, close - 1);
        at += close + 1;
        if (tag.starts_with('/')) {
            const std::string_view name = tag.substr(1);
            // The depth is unsigned, so a closing tag with nothing open must not lower it.
            if ((name.starts_with("array") || name.starts_with("dict")) && depth > 0) {
                --depth;
            }
            continue;
        }
        if (++elements > limits.maxValues) {
            return "a property list of more than " + std::to_string(limits.maxValues) + " values";
        }
        const bool container = tag.starts_with("array") || tag.starts_with("dict");
        // A self-closing container such as <array/> opens no level, as no closing tag would lower
        // the depth again.
        if (container && !tag.ends_with('/')) {
            if (++depth > limits.maxDepth) {
                return "a property list nested more than " + std::to_string(limits.maxDepth) +
                       " levels deep";
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// Whatever lacks the binary magic is scanned as XML, so text without tags passes here and is left
// for the parser to refuse.
PlistShape checkPlistShape(std::string_view bytes, const PlistLimits& limits) {
    const auto problem =
        bytes.starts_with(kBinaryMagic) ? binaryProblem(bytes, limits) : xmlProblem(bytes, limits);
    if (!problem) {
        return PlistShape{};
    }
    // Limit messages begin with "a property list ", those about damage with "a binary property
    // list". A new message has to follow this, or it gets the wrong verdict.
    const bool overLimit = problem->starts_with("a property list ");
    return PlistShape{overLimit ? PlistShape::Verdict::overLimit : PlistShape::Verdict::broken,
                      *problem};
}

}  // namespace lumeto
