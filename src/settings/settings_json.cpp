#include "settings/settings_json.hpp"

#include "common/utf.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <variant>
#include <vector>

namespace frameloft {
namespace {

using json = nlohmann::json;

// One member of a section, bound to the record it reads into or writes from.
struct Field {
    std::string_view key;
    std::variant<bool*, std::string*, uint32_t*> target;
};

struct Section {
    std::string_view key;
    std::vector<Field> fields;
};

// The member order of these tables is the order the writer uses.
std::array<Section, 3> sections(AppSettings& s)
{
    return { {
        { "general",
            { { "open_browser", &s.general.open_browser }, { "copy_to_clipboard", &s.general.copy_to_clipboard },
                { "play_sound", &s.general.play_sound }, { "image_compression", &s.general.image_compression } } },
        { "video",
            { { "max_resolution", &s.video.max_resolution }, { "max_fps", &s.video.max_fps },
                { "record_system_audio", &s.video.record_system_audio },
                { "record_mic_audio", &s.video.record_mic_audio } } },
        { "hotkeys", { { "screenshot", &s.hotkeys.screenshot }, { "video", &s.hotkeys.video } } },
    } };
}

template <class Entries> int index_of(const Entries& entries, const std::string& key)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].key == key)
            return static_cast<int>(i);
    }
    return -1;
}

// Reads the document as a stream of events so that repeated keys and the exact
// form of numbers can be seen. Returning false stops the parse: unreadable.
class SettingsReader : public nlohmann::json_sax<json> {
public:
    explicit SettingsReader(AppSettings& settings)
        : sections_(sections(settings))
    {
    }

    bool null() override { return primitive(); }
    bool boolean(bool value) override { return primitive(value); }
    bool number_integer(number_integer_t) override { return primitive(); } // negative
    bool number_float(number_float_t, const string_t&) override { return primitive(); }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (value > UINT32_MAX)
            return primitive();
        return primitive(static_cast<uint32_t>(value));
    }
    bool string(string_t& value) override { return primitive(value); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override
    {
        if (enter_skipped())
            return true;
        if (depth_ == 0 || (depth_ == 1 && section_ >= 0)) {
            ++depth_;
            return true;
        }
        return false; // an object where a field's value belongs
    }

    bool end_object() override
    {
        if (leave_skipped())
            return true;
        if (--depth_ == 1)
            section_ = -1;
        return true;
    }

    bool start_array(std::size_t) override { return enter_skipped(); }
    bool end_array() override { return leave_skipped(); }

    bool key(string_t& key) override
    {
        if (skip_depth_ > 0)
            return true;
        if (depth_ == 1)
            return section_key(key);
        return field_key(key);
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool section_key(const std::string& key)
    {
        section_ = index_of(sections_, key);
        if (section_ < 0)
            return skip_next_value();
        return claim(seen_sections_, section_);
    }

    bool field_key(const std::string& key)
    {
        field_ = index_of(sections_[section_].fields, key);
        if (field_ < 0)
            return skip_next_value();
        return claim(seen_fields_[section_], field_);
    }

    // A key of the record may stand only once in its object.
    static bool claim(std::vector<bool>& seen, int index)
    {
        if (seen.size() <= static_cast<size_t>(index))
            seen.resize(index + 1);
        if (seen[index])
            return false;
        seen[index] = true;
        return true;
    }

    bool skip_next_value()
    {
        skip_next_ = true;
        return true;
    }

    bool enter_skipped()
    {
        if (skip_next_) {
            skip_next_ = false;
            skip_depth_ = 1;
            return true;
        }
        if (skip_depth_ > 0)
            ++skip_depth_;
        return skip_depth_ > 0;
    }

    bool leave_skipped()
    {
        if (skip_depth_ == 0)
            return false;
        --skip_depth_;
        return true;
    }

    // A scalar value: skipped, or stored into the pending field when its type matches.
    template <class T = std::monostate> bool primitive(T value = {})
    {
        if (skip_depth_ > 0)
            return true;
        if (skip_next_) {
            skip_next_ = false;
            return true;
        }
        if (depth_ != 2 || field_ < 0)
            return false; // root or section that is not an object
        auto& target = sections_[section_].fields[field_].target;
        field_ = -1;
        if constexpr (std::is_same_v<T, std::monostate>) {
            return false;
        } else {
            auto* slot = std::get_if<T*>(&target);
            if (!slot)
                return false;
            **slot = std::move(value);
            return true;
        }
    }

    std::array<Section, 3> sections_;
    std::vector<bool> seen_sections_;
    std::array<std::vector<bool>, 3> seen_fields_;
    int depth_ = 0;
    int section_ = -1;
    int field_ = -1;
    bool skip_next_ = false;
    int skip_depth_ = 0;
};

void append_json_string(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void append_value(std::string& out, const std::variant<bool*, std::string*, uint32_t*>& value)
{
    if (auto b = std::get_if<bool*>(&value))
        out += **b ? "true" : "false";
    if (auto n = std::get_if<uint32_t*>(&value))
        out += std::to_string(**n);
    if (auto s = std::get_if<std::string*>(&value))
        append_json_string(out, **s);
}

} // namespace

std::optional<AppSettings> parse_settings(std::string_view text)
{
    // The parser would skip a byte-order mark silently; settings.json must not have one.
    if (text.starts_with("\xEF\xBB\xBF") || !is_valid_utf8(text))
        return std::nullopt;
    AppSettings settings;
    SettingsReader reader(settings);
    if (!json::sax_parse(text, &reader, json::input_format_t::json, true, false))
        return std::nullopt;
    return settings;
}

std::string format_settings(const AppSettings& settings)
{
    AppSettings copy = settings;
    std::string out = "{";
    const char* section_separator = "\n";
    for (const auto& section : sections(copy)) {
        out += section_separator;
        out += "  ";
        append_json_string(out, section.key);
        out += ": {";
        const char* field_separator = "\n";
        for (const auto& field : section.fields) {
            out += field_separator;
            out += "    ";
            append_json_string(out, field.key);
            out += ": ";
            append_value(out, field.target);
            field_separator = ",\n";
        }
        out += "\n  }";
        section_separator = ",\n";
    }
    out += "\n}";
    return out;
}

} // namespace frameloft
