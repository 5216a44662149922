#pragma once

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

#include "core/LayoutScript.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace zandrel {

/// The layout script window: the script in force (its file, name and description), the table of
/// its parameters to edit, and what it printed while building its map.
class TLayoutScriptForm : public QDialog {
    Q_OBJECT

public:
    using Params = std::vector<std::pair<std::string, std::string>>;

    /// Shows `script` with its map (none when the map could not be built): one row for each
    /// parameter it declares, with the values it suggests, one for each other parameter given,
    /// and empty rows for more.
    TLayoutScriptForm(const LayoutScript& script, const ScriptLayoutMap* map, QWidget* parent = nullptr);

    /// The parameters of the table: rows with a name, in table order; a row whose value is empty
    /// gives none.
    Params params() const;

    QLabel* ScriptLabel;
    QTableWidget* ParamsTable;  ///< columns: name, value, suggested values (read only)
    QPlainTextEdit* PrintedMemo;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    static constexpr int kNameColumn = 0;
    static constexpr int kValueColumn = 1;
    static constexpr int kSuggestedColumn = 2;
};

}  // namespace zandrel
