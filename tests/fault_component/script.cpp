/*
 * Turns the script's text into rules and works out which of them apply to a given call. Parse
 * takes one rule a line: an operation with an optional range of calls, then an action with its
 * operands. A line that does not parse is kept as a problem and does not stop the rest. For merges
 * the matching rules into a Plan with at most one status, one error and one value. That value
 * points into the Script, which must outlive the Plan unchanged.
 */
#include "tests/fault_component/script.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/text.h"

namespace torvel::fault {
namespace {

// ParseSelector refuses a name not listed here, so a typo becomes a reported problem instead of a
// rule that never matches. The spelling must equal the name passed to ModuleState::Call, and an
// operation added there needs an entry here.
constexpr std::string_view kOperations[] = {
    "CreateInstance",    "SetMode",
    "SetConfiguration",  "SelectCertificate",
    "GetConfiguration",  "SetOption",
    "QueryLastError",    "CommitConfiguration",
    "LoginWithPin",      "GetCertificateData",
    "CreateDigest",      "ReleaseDigest",
    "SignDigest",        "GetVersion",
    "OpenCertificate",   "LoadCertificate",
    "CloseCertificate",  "GetCertificateName",
    "EncodeBytes",       "DecodeText",
    "GenerateChallenge", "Configure",
    "VerifySignature",
};

struct NamedStatus {
    std::string_view name;
    HRESULT status;
};
// Statuses a script may give by name; ParseStatus reads anything else as a number.
constexpr NamedStatus kStatuses[] = {
    {"E_FAIL", E_FAIL},
    {"E_NOTIMPL", E_NOTIMPL},
    {"E_NOINTERFACE", E_NOINTERFACE},
    {"E_POINTER", E_POINTER},
    {"E_ABORT", E_ABORT},
    {"E_UNEXPECTED", E_UNEXPECTED},
    {"E_ACCESSDENIED", E_ACCESSDENIED},
    {"E_HANDLE", E_HANDLE},
    {"E_OUTOFMEMORY", E_OUTOFMEMORY},
    {"E_INVALIDARG", E_INVALIDARG},
};

// Dropping the carriage return lets files with CRLF line ends parse.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Splits off the first word; `rest` keeps what follows the single space after it.
std::string_view NextWord(std::string_view* rest) {
    // Without a space the whole rest is the word. Two spaces in a row leave the second at the
    // front of `rest`, and the next call then returns an empty word.
    const auto end = rest->find(' ');
    const std::string_view word = rest->substr(0, end);
    rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
    return word;
}

template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    int base = 10;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // A lone 0x is too short for this branch and is refused below, where parsing stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The whole text must be used up, so 12abc is refused, and so is a magnitude above 32 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        magnitude > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    // Hexadecimal statuses are written as the platform prints them: 0x80004005.
    auto value = static_cast<std::uint32_t>(magnitude);
    // Unsigned arithmetic wraps: -1 becomes 0xFFFFFFFF, which the cast turns back into -1. In the
    // same way 0x80004005 becomes the negative HRESULT E_FAIL.
    if (negative)
        value = 0u - value;
    return static_cast<T>(value);
}

std::optional<HRESULT> ParseStatus(std::string_view text) {
    for (const auto& named : kStatuses) {
        if (named.name == text)
            return named.status;
    }
    return ParseNumber<HRESULT>(text);
}

// Spaces may stand anywhere, so "0a ff" and "0aff" both give 10 and 255. An odd number of digits
// is refused; no digits give an empty list.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (char c : text) {
        if (c != ' ')
            digits.push_back(c);
    }
    if (digits.size() % 2 != 0)
        return std::nullopt;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        std::uint8_t byte = 0;
        const auto [end, error] =
            std::from_chars(digits.data() + i, digits.data() + i + 2, byte, 16);
        // from_chars stops at the first bad character, so 1g would pass as 1 if the end were not
        // compared.
        if (error != std::errc() || end != digits.data() + i + 2)
            return std::nullopt;
        bytes.push_back(byte);
    }
    return bytes;
}

// "Op", "Op#3", "Op#3+" or "Op#3-5".
bool ParseSelector(std::string_view text, Rule* rule) {
    // A `last` of 0 means no upper limit. SetMode alone gives 1 and 0, SetMode#3 gives 3 and 3,
    // SetMode#3+ gives 3 and 0, SetMode#3-5 gives 3 and 5.
    const auto hash = text.find('#');
    rule->operation = std::string(text.substr(0, hash));
    if (std::find(std::begin(kOperations), std::end(kOperations), rule->operation) ==
        std::end(kOperations)) {
        return false;
    }
    if (hash == std::string_view::npos) {
        rule->first = 1;
        rule->last = 0;
        return true;
    }
    std::string_view calls = text.substr(hash + 1);
    bool open_ended = false;
    std::string_view last_text;
    if (!calls.empty() && calls.back() == '+') {
        open_ended = true;
        calls.remove_suffix(1);
    } else if (const auto dash = calls.find('-'); dash != std::string_view::npos) {
        last_text = calls.substr(dash + 1);
        calls = calls.substr(0, dash);
    }
    const auto first = ParseNumber<int>(calls);
    // Calls are numbered from 1, so SetMode#0 is refused.
    if (!first || *first < 1)
        return false;
    rule->first = *first;
    if (open_ended) {
        rule->last = 0;
    } else if (!last_text.empty()) {
        const auto last = ParseNumber<int>(last_text);
        if (!last || *last < *first)
            return false;
        rule->last = *last;
    } else {
        rule->last = *first;
    }
    return true;
}

// On failure `value` may be partly filled, for example with the first numbers of a bad list, so
// the caller has to discard it.
bool ParseValue(std::string_view text, Value* value) {
    const std::string_view kind = NextWord(&text);
    if (kind == "null") {
        value->kind = Value::Kind::Null;
        return text.empty();
    }
    if (kind == "text") {
        auto decoded = DecodeScriptText(text);
        if (!decoded)
            return false;
        value->kind = Value::Kind::Text;
        value->text = std::move(*decoded);
        return true;
    }
    if (kind == "number" || kind == "long") {
        const auto number = ParseNumber<LONG>(Trim(text));
        if (!number)
            return false;
        value->kind = kind == "number" ? Value::Kind::Number : Value::Kind::Long;
        value->number = *number;
        return true;
    }
    if (kind == "hex") {
        auto bytes = ParseHex(text);
        if (!bytes)
            return false;
        value->kind = Value::Kind::Bytes;
        value->bytes = std::move(*bytes);
        return true;
    }
    if (kind == "longs") {
        value->kind = Value::Kind::Longs;
        // The word "longs" alone gives an empty list. Numbers need exactly one space between them,
        // because an empty word is not a number.
        while (!text.empty()) {
            const auto number = ParseNumber<LONG>(NextWord(&text));
            if (!number)
                return false;
            value->longs.push_back(*number);
        }
        return true;
    }
    return false;
}

bool ParseRule(std::string_view line, Rule* rule) {
    if (!ParseSelector(NextWord(&line), rule))
        return false;
    const std::string_view action = NextWord(&line);
    if (action == "fail") {
        const auto status = ParseStatus(Trim(line));
        // A success code such as 0 is refused, since a fail rule has to make the call fail.
        if (!status || SUCCEEDED(*status))
            return false;
        rule->action = Rule::Action::Fail;
        rule->status = *status;
        return true;
    }
    if (action == "error" || action == "error-null") {
        const auto number = ParseNumber<LONG>(NextWord(&line));
        if (!number)
            return false;
        rule->action = Rule::Action::Error;
        rule->error.number = *number;
        // The message stays unset here, which QueryLastError hands back as a null BSTR. "error 5"
        // with no text gives an empty message instead.
        if (action == "error-null")
            return line.empty();
        rule->error.message = DecodeScriptText(line);
        return rule->error.message.has_value();
    }
    if (action == "return") {
        rule->action = Rule::Action::Return;
        return ParseValue(line, &rule->value);
    }
    return false;
}

}  // namespace

std::optional<std::u16string> DecodeScriptText(std::string_view text) {
    std::u16string out;
    std::string literal;
    auto flush = [&] {
        out += AnsiToWide(literal);
        literal.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            literal.push_back(text[i]);
            continue;
        }
        // A backslash at the very end has nothing to escape, so the text is refused.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
            case '\\':
                literal.push_back('\\');
                break;
            case 'n':
                literal.push_back('\n');
                break;
            case 'r':
                literal.push_back('\r');
                break;
            case 't':
                literal.push_back('\t');
                break;
            case 'u': {
                // `i` stands on the u, so five characters must remain: the u and its four digits.
                if (text.size() - i < 5)
                    return std::nullopt;
                std::uint16_t unit = 0;
                const char* begin = text.data() + i + 1;
                const auto [end, error] = std::from_chars(begin, begin + 4, unit, 16);
                if (error != std::errc() || end != begin + 4)
                    return std::nullopt;
                // The text before the escape has to be written first, or the unit would land ahead
                // of it. Surrogates are not checked, so a script can produce a lone one.
                flush();
                out.push_back(static_cast<char16_t>(unit));
                // Stops on the last digit; the loop's own increment steps past it.
                i += 4;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    flush();
    return out;
}

Script Script::Parse(std::string_view text) {
    Script script;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // A last line without a line feed takes all that is left, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank and comment lines are skipped, so a problem names the line's real
        // position in the script.
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        Rule rule;
        if (ParseRule(line, &rule)) {
            script.rules_.push_back(std::move(rule));
        } else {
            script.problems_.push_back("line " + std::to_string(number) + ": " + std::string(line));
        }
    }
    return script;
}

// Rules are tried in file order and the first match for each action wins, so specific rules belong
// above general ones. With "SetMode#2 fail E_FAIL" above "SetMode fail E_ABORT", call 2 gets
// E_FAIL and call 1 gets E_ABORT. Different actions do not compete: one plan can carry a status,
// an error and a value together.
Plan Script::For(std::string_view operation, int call) const {
    Plan plan;
    for (const Rule& rule : rules_) {
        if (!rule.Matches(operation, call))
            continue;
        switch (rule.action) {
            case Rule::Action::Fail:
                if (!plan.status)
                    plan.status = rule.status;
                break;
            case Rule::Action::Error:
                if (!plan.error)
                    plan.error = rule.error;
                break;
            case Rule::Action::Return:
                if (!plan.value)
                    plan.value = &rule.value;
                break;
        }
    }
    return plan;
}

}  // namespace torvel::fault
