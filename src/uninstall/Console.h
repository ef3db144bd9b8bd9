// The console the uninstaller talks through: the terminal for the program, a script in tests.
#pragma once

#include <string_view>

namespace folio::uninstall {

// The console the uninstaller talks through. Texts are written as they are, without a line end
// added.
class Console {
  public:
    virtual ~Console() = default;
    virtual void Write(std::string_view text) = 0;
    // One character of input; EOF (-1) when there is none.
    virtual int ReadChar() = 0;
    // Drops what is left of the line being typed.
    virtual void DiscardInput() = 0;
};

}  // namespace folio::uninstall
