/*
 * Turns one compiler answer line into an AnswerAction, chosen by its first field. ERROR and
 * MESSAGE become boxes, PROGRESS and OUTPUT become status text, and SUCCESS is reported. Any other
 * keyword becomes an info box showing every field.
 */
#include "apps/quillon/compiler_answers.h"

#include <vector>

#include "apps/quillon/protocol_line.h"

namespace quillon {

namespace {

// Every field from `first` on, each after CR LF: the box's first line is always empty.
std::string message_text(const std::vector<std::string>& fields, size_t first) {
    std::string text;
    for (size_t i = first; i < fields.size(); ++i) text += "\r\n" + fields[i];
    return text;
}

}  // namespace

AnswerAction interpret_answer(std::string_view line) {
    const std::vector<std::string> fields = split_fields(line);
    const std::string& keyword = fields[0];
    const auto field_at = [&](size_t n) {
        // field_at is 1-based: field_at(2) is fields[1], and a field beyond the end is empty.
        return n <= fields.size() ? fields[n - 1] : std::string();
    };
    AnswerAction action;
    if (keyword.empty()) return action;
    if (keyword == "ERROR") {
        action = {AnswerAction::Kind::Box, "Fehler", message_text(fields, 1), BoxKind::Error};
    } else if (keyword == "MESSAGE") {
        action = {AnswerAction::Kind::Box, "Info", message_text(fields, 1), BoxKind::Information};
    } else if (keyword == "PROGRESS" || keyword == "OUTPUT") {
        action = {
            AnswerAction::Kind::StatusText, {}, field_at(2) + "\t" + field_at(3), BoxKind::Plain};
    } else if (keyword == "SUCCESS") {
        action = {AnswerAction::Kind::Succeeded, {}, std::string(kSuccessStatus), BoxKind::Plain};
    } else {
        // For an unknown keyword the text starts at field 0, so the keyword itself appears in the
        // box.
        action = {AnswerAction::Kind::Box, "Info", message_text(fields, 0), BoxKind::Plain};
    }
    return action;
}

}  // namespace quillon
