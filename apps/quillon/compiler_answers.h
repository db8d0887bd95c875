// What the IDE does with one answer line of the compiler, decided from field 1.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

enum class BoxKind { Error, Information, Plain };

struct AnswerAction {
    enum class Kind {
        Nothing,     // field 1 empty
        Box,         // a message box: caption, text, kind
        StatusText,  // the right-hand status field shows `text`
        Succeeded,   // status text, then the after-success actions
    };
    Kind kind = Kind::Nothing;
    std::string caption;
    std::string text;
    BoxKind box = BoxKind::Plain;
};

// The status text shown for "SUCCESS".
inline constexpr std::string_view kSuccessStatus = "Kompilierung erfolgreich abgeschlossen ...";

AnswerAction interpret_answer(std::string_view line);

}  // namespace quillon
