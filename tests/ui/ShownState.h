#pragma once

// What the user sees of the main window and the byte view, and the next command works from, as
// one text: two ways to the same end must give the same text.

#include <sstream>
#include <string>

#include "FakeDialogs.h"
#include "ui/BitView.h"
#include "ui/DumpView.h"
#include "ui/Hexfrm.h"
#include "ui/Mainfrm.h"

namespace zandrel::testing {

inline std::string ShownState(const TMainForm& main, const THexForm& hexForm, const FakeDialogs& dialogs) {
    std::ostringstream out;
    out << "caption: " << main.windowTitle().toStdString() << "\nedits:";
    for (const Edit* edit : {main.BitSizeXEdit, main.BitSizeYEdit, main.BitGapEdit, main.ColGapEdit,
                             main.BitsPerRowEdit, main.BitsPerOutputEdit})
        out << ' ' << edit->text().toStdString();
    const Document& doc = main.document();
    out << "\ncells:";
    for (const uint8_t cell : doc.Cells()) out << ' ' << int(cell);
    out << "\nshown bits: " << doc.ShownBitCount() << "\nreverse outputs: " << doc.ReverseOutputs()
        << "\nworking dir: " << main.WorkingDir() << "\nopen dialog file: " << main.FileOpenDialog.FileName
        << "\npicture: " << main.BitImageEnView->pictureWidth() << 'x' << main.BitImageEnView->pictureHeight()
        << "\nbyte view: " << hexForm.HexMemo->textRange(0, hexForm.HexMemo->textLength());
    for (const FakeDialogs::Box& box : dialogs.boxes)
        out << "\nbox: " << box.kind << ' ' << box.caption << ' ' << box.text;
    return out.str();
}

}  // namespace zandrel::testing
