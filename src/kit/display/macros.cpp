// Macro substitution in every shown and logged text.
//
//   the table ........ MACRO_TABLE: 71 tokens, each with where its value comes from
//   values ........... macro_value and the computed values it calls
//   the text ......... MacroText: the text under expansion, with the characters that came in
//                      as text marked
//   applying ......... apply_macro: values, sequences, actions, $IFMEMBER-, @X codes
//   the scan ......... expand_macros: passes over the table in its fixed order
//
// The table's order is part of the behaviour: it decides which token is substituted first and
// whether a substitution starts the scan again, so a value from the sysop's own configuration
// may itself hold tokens that get expanded on the next pass. What the caller wrote (a name, a
// city, anything the BBS's records of the call hold) and the message slots go in as text: a
// token is never found in them, nor across their edges, so a caller named "@CLS@EVE" is shown,
// logged and reported as exactly that.
#include "kit/display/macros.h"

#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "kit/bbs/time_limits.h"
#include "kit/door_state.h"
#include "kit/input/prompts.h"
#include "kit/output/colour.h"
#include "kit/output/output_core.h"
#include "kit/util/dates.h"
#include "kit/util/mbf.h"
#include "kit/util/numbers.h"
#include "kit/util/strings.h"

namespace {

using ValueText = BoundedString<255>;        // cut to MACRO_VALUE_SIZE when it is put in the text
using ValueFn = bool (*)(ValueText& value);  // false: no value (a text never loaded)
using ActionFn = void (*)();

constexpr std::size_t MACRO_VALUE_SIZE = 128;

// Where a token's value comes from, or what it does.
enum class Source : std::uint8_t {
    LEFT,          // left in the text for the display-file reader
    SLOT_TEXT,     // message parameter slot `arg` (2-4), as stored
    SLOT_NUMBER,   // numeric slot `arg` (5-7), grouped
    SLOT_SINGLE,   // the MBF single slot 8, grouped
    SYS_TRIMMED,   // PCBOARD.SYS text `field`, trimmed
    SYS_NUMBER,    // PCBOARD.SYS signed 16-bit `field`, grouped
    USER_TRIMMED,  // USERS text `field`, trimmed
    USER_RAW,      // USERS text `field` as stored
    USER_DATE,     // USERS YYMMDD `field`, shown MM-DD-YY
    USER_K,        // USERS MBF double byte count `field`, in K
    USER_WORD,     // USERS unsigned 16-bit `field`
    USER_INT,      // USERS signed 16-bit `field`
    USER_BYTE,     // USERS byte `field`
    LITERAL,       // the fixed text `text`
    COMPUTED,      // the result of `value`
    COLOUR,        // colour sequence `arg` (empty without graphics)
    SEQUENCE,      // the control sequence `text` whatever the graphics; then `action` once
    ACTION,        // `action` once; the tokens disappear
    IFMEMBER,      // conference membership test
    COLOUR_CODE,   // @X codes
};

struct MacroDef {
    std::string_view token;
    Source source;
    std::uint16_t arg = 0;   // a slot's or a colour's number
    formats::Field field{};  // the PCBOARD.SYS or USERS field a value comes from
    const char* text = nullptr;
    ValueFn value = nullptr;
    ActionFn action = nullptr;
    bool as_text = false;  // the value is the caller's (or a slot's): inserted as text
};

constexpr MacroDef from(std::string_view token, Source source, std::uint16_t arg = 0) { return {token, source, arg}; }
constexpr MacroDef from(std::string_view token, Source source, const formats::Field& field)
{
    return {token, source, 0, field};
}
// A value that comes from the caller or from the records of the call, never from the sysop.
constexpr MacroDef caller_text(MacroDef def)
{
    def.as_text = true;
    return def;
}
constexpr MacroDef literal(std::string_view token, const char* text) { return {token, Source::LITERAL, 0, {}, text}; }
constexpr MacroDef computed(std::string_view token, ValueFn value)
{
    return {token, Source::COMPUTED, 0, {}, nullptr, value};
}
constexpr MacroDef sequence(std::string_view token, const char* seq, ActionFn action)
{
    return {token, Source::SEQUENCE, 0, {}, seq, nullptr, action};
}
constexpr MacroDef action(std::string_view token, ActionFn act)
{
    return {token, Source::ACTION, 0, {}, nullptr, nullptr, act};
}

// ---- Values -------------------------------------------------------------------------------

// Numbers show as decimal text with a comma before each group of three digits.
ValueText grouped(const BoundedString<20>& digits) { return insert_commas(digits); }
ValueText number(std::int16_t n) { return grouped(int_str(n)); }

template <std::size_t N>
ValueText trimmed(const BoundedString<N>& s)
{
    ValueText t = s;
    trim_right(t);
    return t;
}

// A configuration text that was never loaded has no value: its token stays in the text.
bool heap_trimmed(HeapString ref, ValueText& value)
{
    if (!ref) return false;
    value = trimmed(heap_str(ref));
    return true;
}

// A byte count in K: bytes / 1024 with a k, grouped ("1,500k").
ValueText k_amount(const std::uint8_t* mbf_double)
{
    BoundedString<8> text = long_str(mbf_double_to_long(mbf_double) / 1024);
    text += 'k';
    return grouped(text);
}

ValueText yymmdd_date(const std::uint8_t* field)
{
    const char* d = reinterpret_cast<const char*>(field);
    ValueText t(std::string_view(d + 2, 2));
    t += '-';
    t += std::string_view(d + 4, 2);
    t += '-';
    t += std::string_view(d, 2);
    return t;
}

bool com_port_value(ValueText& v)
{
    v = number(static_cast<std::int16_t>(door.serial.com_port));
    return true;
}
bool door_res_value(ValueText& v)
{
    v = door.names.door_res_path;
    return true;
}
bool door_nam_value(ValueText& v)
{
    v = "@";
    v += door.life.system_dir;
    v += "\\$DOOR.NAM";
    return true;
}
bool first_name_value(ValueText& v)
{
    v = door.sys.first_name;
    return true;
}
bool scratch_value(ValueText& v)
{
    v = door.names.scratch_name;
    return true;
}
bool mail_value(ValueText& v)
{
    v = door.names.mail_name;
    return true;
}
bool sysop_value(ValueText& v) { return heap_trimmed(door.config.sysop_name, v); }
bool user_name_value(ValueText& v)
{
    v = door.sys.user_name;
    return true;
}
bool node_value(ValueText& v) { return heap_trimmed(door.config.node_id, v); }
bool conf_num_value(ValueText& v)
{
    v = number(door.user.current_conference);
    return true;
}
bool board_name_value(ValueText& v) { return heap_trimmed(door.config.board_name, v); }

bool byte_limit_value(ValueText& v)
{
    std::int16_t allowed = door.sys.int16(SYS_DOWNLOAD_K_ALLOWED);
    if (allowed == SYS_DOWNLOAD_UNLIMITED) {
        v = "Unlimited";
        return true;
    }
    BoundedString<20> k = int_str(allowed);
    k += 'k';
    v = grouped(k);
    return true;
}

// What the caller may still download today: the allowance plus the extra K of the user record,
// less today's bytes. Worked in 64 bits: today's bytes may be any 32-bit count.
bool bytes_left_value(ValueText& v)
{
    std::int16_t allowed = door.sys.int16(SYS_DOWNLOAD_K_ALLOWED);
    if (allowed == SYS_DOWNLOAD_UNLIMITED) {
        v = "Unlimited";
        return true;
    }
    std::int64_t total = (static_cast<std::int64_t>(allowed) + door.user.word(USR_EXTRA_DL_K)) * 1024;
    std::int64_t used = mbf_double_to_long(door.user.at(USR_DAY_BYTES));
    std::int64_t free_k = (total - used) / 1024;
    if (free_k < 0) free_k = 0;
    if (free_k > 65535) free_k = 65535;
    BoundedString<20> k = word_str(static_cast<std::uint16_t>(free_k));
    k += 'k';
    v = grouped(k);
    return true;
}

bool in_conf_value(ValueText& v)
{
    v = door.user.conference_info.conference_name;
    return true;
}
bool security_value(ValueText& v)
{
    v = number(door.user.security_level);
    return true;
}
bool sys_date_value(ValueText& v)
{
    v = date_str();
    return true;
}
bool sys_time_value(ValueText& v)
{
    v = time_str();
    return true;
}
bool time_used_value(ValueText& v)
{
    v = number(minutes_used());
    return true;
}
bool event_value(ValueText& v)
{
    v = door.config.event_time;
    return true;
}
bool home_dir_value(ValueText& v)
{
    v = door.life.home_dir;
    return true;
}

// ---- Actions ------------------------------------------------------------------------------

void clear_screen_count() { door.out.line_count = LINE_COUNT_PAGE_START; }
void nonstop() { door.out.line_count = LINE_COUNT_NON_STOP; }
void more_next() { force_more(); }
void wait_enter() { press_enter(); }
void beep() { out_bell(); }

// ---- The table ----------------------------------------------------------------------------

constexpr MacroDef MACRO_TABLE[] = {
    from("$DISP-", Source::LEFT),
    caller_text(from("$2$", Source::SLOT_TEXT, 2)),
    caller_text(from("$3$", Source::SLOT_TEXT, 3)),
    caller_text(from("$4$", Source::SLOT_TEXT, 4)),
    from("$5W$", Source::SLOT_NUMBER, 5),
    from("$6W$", Source::SLOT_NUMBER, 6),
    from("$7L$", Source::SLOT_NUMBER, 7),
    from("$8S$", Source::SLOT_SINGLE, 8),
    caller_text(from("$C$", Source::SYS_TRIMMED, SYS_CONNECT_SPEED)),
    caller_text(from("$B$", Source::SYS_TRIMMED, SYS_PORT_SPEED)),
    computed("$N$", com_port_value),
    computed("$R$", door_res_value),
    computed("$@$", door_nam_value),
    caller_text(computed("$FIRST$", first_name_value)),
    computed("$SCRATCH$", scratch_value),
    computed("$MAIL$", mail_value),
    computed("$SYSOP$", sysop_value),
    caller_text(computed("$NAME$", user_name_value)),
    from("$CONF$", Source::USER_BYTE, USR_CONF_MACRO),
    from("$TIME$", Source::SYS_NUMBER, SYS_MINUTES_LEFT),
    computed("$NODE$", node_value),
    computed("$CONFNUM$", conf_num_value),
    computed("@BOARDNAME@", board_name_value),
    computed("@BYTELIMIT@", byte_limit_value),
    computed("@BYTESLEFT@", bytes_left_value),
    caller_text(from("@CITY@", Source::USER_TRIMMED, USR_CITY)),
    caller_text(from("@DATAPHONE@", Source::USER_TRIMMED, USR_DATA_PHONE)),
    from("@DAYBYTES@", Source::USER_K, USR_DAY_BYTES),
    from("@DLBYTES@", Source::USER_K, USR_DL_BYTES),
    from("@DLFILES@", Source::USER_WORD, USR_DOWNLOADS),
    caller_text(from("@EXPDATE@", Source::USER_DATE, USR_EXPIRY_DATE)),
    caller_text(computed("@FIRST@", first_name_value)),
    caller_text(from("@HOMEPHONE@", Source::USER_TRIMMED, USR_HOME_PHONE)),
    computed("@INCONF@", in_conf_value),
    caller_text(from("@LASTDATEON@", Source::USER_DATE, USR_LAST_DATE_ON)),
    caller_text(from("@LASTTIMEON@", Source::USER_RAW, USR_LAST_TIME_ON)),
    literal("@NUMCALLS@", "-1"),  // the door keeps no system caller count
    from("@NUMTIMESON@", Source::USER_INT, USR_TIMES_ON),
    computed("@SECURITY@", security_value),
    computed("@SYSDATE@", sys_date_value),
    computed("@SYSTIME@", sys_time_value),
    from("@TIMELEFT@", Source::SYS_NUMBER, SYS_MINUTES_LEFT),
    from("@TIMELIMIT@", Source::SYS_NUMBER, SYS_MINUTES_ALLOWED),
    computed("@TIMEUSED@", time_used_value),
    from("@UPBYTES@", Source::USER_K, USR_UL_BYTES),
    from("@UPFILES@", Source::USER_WORD, USR_UPLOADS),
    caller_text(computed("@USER@", user_name_value)),
    literal("$LASTMSGNO$", "0"),  // no message-base counters in a door
    literal("$MSGCOUNT$", "0"),
    literal("$YES$", "YES"),
    literal("$NO$", "NO"),
    computed("@EVENT@", event_value),
    from("$RED$", Source::COLOUR, 1),
    from("$GREEN$", Source::COLOUR, 2),
    from("$YELLOW$", Source::COLOUR, 3),
    from("$BLUE$", Source::COLOUR, 4),
    from("$MAGENTA$", Source::COLOUR, 5),
    from("$CYAN$", Source::COLOUR, 6),
    from("$WHITE$", Source::COLOUR, 7),
    from("$GRAY$", Source::COLOUR, 8),
    from("$DEFAULT$", Source::COLOUR, 0),
    sequence("@CLS@", "\x1b[2J\f", clear_screen_count),
    sequence("$CLREOL$", "\x1b[K", nullptr),
    action("$NONSTOP$", nonstop),
    action("@MORE@", more_next),
    action("@WAIT@", wait_enter),
    from("$IFMEMBER-", Source::IFMEMBER),
    computed("$PLAY$", home_dir_value),
    from("@X", Source::COLOUR_CODE),
    action("@BEEP@", beep),
    caller_text(from("@BPS@", Source::SYS_TRIMMED, SYS_CONNECT_SPEED)),
};
constexpr std::size_t MACRO_COUNT = std::size(MACRO_TABLE);
static_assert(MACRO_COUNT == 71);

// A token begins with an introducer, '$' or '@', and at least one character more. The pair of
// the two is what the scan looks for first: a set of pairs, by pair_index.
using Pairs = std::array<std::uint64_t, 8>;
constexpr std::size_t pair_index(char first, char second)
{
    return (first == '@' ? 256u : 0u) + static_cast<unsigned char>(second);
}
constexpr bool introduced(std::string_view token) { return token.size() >= 2 && (token[0] == '$' || token[0] == '@'); }

// The scan starts at $5W$ and visits the text slots last.
constexpr std::size_t FIRST_SCANNED = 4;
constexpr std::size_t scan_index(std::size_t step) { return (step + FIRST_SCANNED) % MACRO_COUNT; }

// Steps of the scan, as bits.
struct StepSet {
    std::array<std::uint64_t, (MACRO_COUNT + 63) / 64> words{};

    constexpr void add(std::size_t step) { words[step / 64] |= std::uint64_t{1} << (step % 64); }
    constexpr void merge(const StepSet& other)
    {
        for (std::size_t i = 0; i < words.size(); ++i) words[i] |= other.words[i];
    }
    // The first step at or after `from`; MACRO_COUNT when there is none.
    std::size_t next(std::size_t from) const
    {
        for (std::size_t w = from / 64; w < words.size(); ++w) {
            std::uint64_t bits = words[w];
            if (w == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
            if (bits) return w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        }
        return MACRO_COUNT;
    }
};

// For each pair, the steps whose token begins with it; a token without an introducer would
// be looked for at every step.
struct StepIndex {
    std::array<StepSet, 512> by_pair{};
    StepSet always{};
};
constexpr StepIndex STEP_INDEX = [] {
    StepIndex index{};
    for (std::size_t step = 0; step < MACRO_COUNT; ++step) {
        std::string_view token = MACRO_TABLE[scan_index(step)].token;
        if (introduced(token)) index.by_pair[pair_index(token[0], token[1])].add(step);
        else index.always.add(step);
    }
    return index;
}();

ValueText slot_number(std::uint16_t slot)
{
    switch (slot) {
    case 5: return grouped(word_str(door.macro.param5_word));
    case 6: return grouped(word_str(door.macro.param6_word));
    default: return grouped(long_str(door.macro.param7_long));
    }
}

const BoundedString<128>& slot_text(std::uint16_t slot)
{
    switch (slot) {
    case 2: return door.macro.param2_text;
    case 3: return door.macro.param3_text;
    default: return door.macro.param4_text;
    }
}

// The value of a value-giving token; false when it has none.
bool macro_value(const MacroDef& def, ValueText& v)
{
    const auto& user = door.user;
    switch (def.source) {
    case Source::SLOT_TEXT: v = slot_text(def.arg); return true;
    case Source::SLOT_NUMBER: v = slot_number(def.arg); return true;
    case Source::SLOT_SINGLE: v = grouped(mbf_single_str(door.macro.param8_single)); return true;
    case Source::SYS_TRIMMED: v = trimmed(ValueText(door.sys.text(def.field))); return true;
    case Source::SYS_NUMBER: v = number(door.sys.int16(def.field)); return true;
    case Source::USER_TRIMMED: v = trimmed(ValueText(user.text(def.field))); return true;
    case Source::USER_RAW: v = user.text(def.field); return true;
    case Source::USER_DATE: v = yymmdd_date(user.at(def.field)); return true;
    case Source::USER_K: v = k_amount(user.at(def.field)); return true;
    case Source::USER_WORD: v = grouped(word_str(user.word(def.field))); return true;
    case Source::USER_INT: v = number(user.int16(def.field)); return true;
    case Source::USER_BYTE: v = grouped(word_str(user.byte(def.field))); return true;
    case Source::LITERAL: v = def.text; return true;
    case Source::COMPUTED: return def.value(v);
    case Source::COLOUR: v = colour_seq(static_cast<std::uint8_t>(def.arg)); return true;
    default: return false;
    }
}

// The text under expansion. Every character that a value brought in as text is marked, and a
// token is found only where none of its characters is marked: what the caller wrote can
// neither hold a token nor complete one that the sysop's text begins. Until a value comes in
// as text no character is marked, and the marks are not kept at all. The text is edited where
// it lies.
class MacroText {
public:
    explicit MacroText(BoundedString<255>& text) : text_(text) { note_pairs(); }

    const BoundedString<255>& text() const { return text_; }
    std::size_t length() const { return text_.length(); }
    char operator[](std::size_t i) const { return text_[i]; }
    bool is_text(std::size_t i) const { return any_text_ && i < text_.length() && as_text_[i]; }
    // The steps of the scan whose token may be in the text as it stands: for any other a
    // search finds nothing.
    const StepSet& candidates() const { return candidates_; }

    // The first occurrence of token at or after from that lies wholly in unmarked characters.
    std::size_t find(std::string_view token, std::size_t from = 0) const
    {
        if (!may_hold(token)) return std::string_view::npos;
        for (std::size_t at = text_.find(token, from); at != std::string_view::npos; at = text_.find(token, at + 1))
            if (unmarked(at, token.size())) return at;
        return std::string_view::npos;
    }

    // count characters at `at` (inside the text) become value, marked when it is text; the
    // result is cut to 255. The value is never part of the text itself: every value is made
    // apart from it.
    void replace(std::size_t at, std::size_t count, std::string_view value, bool as_text)
    {
        constexpr std::size_t room = BoundedString<255>::capacity;
        std::size_t tail = text_.length() - (at + count);
        std::size_t kept_value = std::min(value.size(), room - at);
        std::size_t kept_tail = std::min(tail, room - at - kept_value);
        char* chars = text_.data();
        std::memmove(chars + at + kept_value, chars + at + count, kept_tail);
        if (kept_value > 0) std::memcpy(chars + at, value.data(), kept_value);
        if (as_text && kept_value > 0 && !any_text_) {
            as_text_.fill(false);
            any_text_ = true;
        }
        if (any_text_) {
            std::memmove(as_text_.data() + at + kept_value, as_text_.data() + at + count, kept_tail);
            std::fill_n(as_text_.begin() + static_cast<std::ptrdiff_t>(at), kept_value, as_text);
        }
        text_.set_length(at + kept_value + kept_tail);
        note_pairs();
    }
    void erase(std::size_t at, std::size_t count) { replace(at, count, {}, false); }

    // Every occurrence of token becomes value, at most ten, searching again from the start
    // after each one (so a value of the sysop's may bring the token back). `first` is where
    // the token occurs first, when the caller has just found it.
    void replace_all(std::string_view token, std::string_view value, bool as_text,
                     std::size_t first = std::string_view::npos)
    {
        constexpr int MAX_REPLACEMENTS = 10;
        std::size_t at = first == std::string_view::npos ? find(token) : first;
        for (int i = 0; i < MAX_REPLACEMENTS && at != std::string_view::npos; ++i) {
            replace(at, token.size(), value, as_text);
            if (i + 1 < MAX_REPLACEMENTS) at = find(token);
        }
    }
    void remove_all(std::string_view token)
    {
        for (std::size_t at = find(token); at != std::string_view::npos; at = find(token)) erase(at, token.size());
    }

private:
    // Every token begins with '$' or '@'. The text's unmarked pairs of such an introducer and
    // the character after it are noted whenever the text changes, and with them the steps
    // whose token begins so: the scan over the table looks only for those, and a search for
    // any token whose first two characters do not occur there is not made at all.
    void note_pairs()
    {
        pairs_ = {};
        candidates_ = STEP_INDEX.always;
        std::string_view text = text_.view();
        for (char introducer : {'$', '@'}) {
            for (std::size_t i = text.find(introducer); i != std::string_view::npos && i + 1 < text.size();
                 i = text.find(introducer, i + 1)) {
                if (any_text_ && (as_text_[i] || as_text_[i + 1])) continue;
                std::size_t pair = pair_index(introducer, text[i + 1]);
                pairs_[pair / 64] |= std::uint64_t{1} << (pair % 64);
                candidates_.merge(STEP_INDEX.by_pair[pair]);
            }
        }
    }
    bool may_hold(std::string_view token) const
    {
        if (!introduced(token)) return true;
        std::size_t pair = pair_index(token[0], token[1]);
        return (pairs_[pair / 64] >> (pair % 64)) & 1;
    }

    bool unmarked(std::size_t at, std::size_t count) const
    {
        if (!any_text_) return true;
        for (std::size_t i = at; i < at + count; ++i)
            if (as_text_[i]) return false;
        return true;
    }

    BoundedString<255>& text_;
    bool any_text_ = false;          // some character came in as text: as_text_ holds the marks
    std::array<bool, 255> as_text_;  // valid within the text while any_text_
    Pairs pairs_{};                  // by pair_index: an unmarked introducer and its next character
    StepSet candidates_{};
};

// The main board (conference 0) holds every caller; the door loads no registrations for the
// others, so they answer no.
bool registered_in(std::int32_t conference) { return conference == 0; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// $IFMEMBER-12$: the number and its terminator go, and the token becomes YES or "NO ". Only the
// first occurrence is taken, so each one is tested with its own number, pass by pass. A number
// beyond the board's conferences is no conference of the caller's either: "NO ". Digits or a
// terminator that came in as text are not the sysop's: they stay.
void apply_ifmember(MacroText& text, std::string_view token)
{
    constexpr std::int32_t NUMBER_CAP = 100000;  // far above any conference; no overflow
    std::size_t at = text.find(token);
    std::size_t digits = at + token.size();
    std::size_t end = digits;
    std::int32_t conference = 0;
    while (end < text.length() && is_digit(text[end]) && !text.is_text(end)) {
        if (conference < NUMBER_CAP) conference = conference * 10 + (text[end] - '0');
        ++end;
    }
    if (end < text.length() && !text.is_text(end)) ++end;  // the terminator
    text.erase(digits, end - digits);
    bool member = conference <= door.user.max_conference && registered_in(conference);
    text.replace(at, token.size(), member ? "YES" : "NO ", false);
}

// Each @X code found becomes its sequence everywhere it occurs, until none is left. Codes that
// are not valid become nothing, so every pass removes at least the code it found. A code that
// runs into text (or off the end) is cut short, and a short code is no colour: only it goes.
void apply_colour_codes(MacroText& text)
{
    constexpr std::size_t CODE_SIZE = 4;  // @X, background digit, foreground digit
    constexpr std::size_t PREFIX_SIZE = 2;
    for (std::size_t at = text.find("@X"); at != std::string_view::npos; at = text.find("@X")) {
        std::size_t size = PREFIX_SIZE;
        while (size < CODE_SIZE && at + size < text.length() && !text.is_text(at + size)) ++size;
        if (size < CODE_SIZE) {
            text.erase(at, size);
            continue;
        }
        BoundedString<20> code = text.text().substr(at, CODE_SIZE);
        text.replace_all(code, pcb_colour(code), false);
    }
}

// The token of def occurs first at `at`.
void apply_macro(const MacroDef& def, MacroText& text, std::size_t at)
{
    switch (def.source) {
    case Source::LEFT: return;
    case Source::IFMEMBER: apply_ifmember(text, def.token); return;
    case Source::COLOUR_CODE: apply_colour_codes(text); return;
    case Source::SEQUENCE:
        text.replace_all(def.token, def.text, false, at);
        if (def.action) def.action();
        text.remove_all(def.token);
        return;
    case Source::ACTION:
        def.action();
        text.remove_all(def.token);
        return;
    default: {
        ValueText value;
        if (macro_value(def, value)) text.replace_all(def.token, value.substr(0, MACRO_VALUE_SIZE), def.as_text, at);
        return;
    }
    }
}

}  // namespace

void macros_init() { std::memset(door.macro.file_header, 0, sizeof door.macro.file_header); }

void expand_macros(BoundedString<255>& text)
{
    if (text.find('$') == std::string_view::npos && text.find('@') == std::string_view::npos) return;
    // A text that begins with '{' is kept whole while the file-out copy runs for a caller
    // with a language of their own.
    if (door.out.file_out_open && door.sys.flag(SYS_LANGUAGE_EXT) != ' ' && text.front() == '{') return;

    // Each call edits the text it was given, which is its caller's own: an action that shows
    // text (@WAIT@) expands that text in a call of its own.
    MacroText work(text);
    // The steps in order, passing over those whose token cannot be in the text as it stands;
    // the text changes only where a token is applied.
    int pass = 1;
    std::size_t step = work.candidates().next(0);
    while (step < MACRO_COUNT) {
        std::size_t index = scan_index(step);
        const MacroDef& def = MACRO_TABLE[index];
        std::size_t at = work.find(def.token);
        if (at != std::string_view::npos) {
            apply_macro(def, work, at);
            if (index > FIRST_SCANNED && pass < MAX_MACRO_PASSES) {
                ++pass;
                step = work.candidates().next(0);
                continue;
            }
        }
        step = work.candidates().next(step + 1);
    }
}
