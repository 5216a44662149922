/*
 * Shows a layout script's summary, an editable table of its parameters and the text its map
 * printed, with OK/Cancel mapped to accept/reject. The table lists the parameters the map declares
 * (with any given value and the values it suggests), then the given parameters it does not
 * declare, then kEmptyRows blank rows. After the dialog closes, the caller reads the edited table
 * back through params().
 */
#include "ui/LayoutScriptForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/Text.h"

namespace zandrel {

namespace {

// The number of blank rows offered for parameters not yet named.
constexpr int kEmptyRows = 3;

// Values are joined with ", ": {"1", "2", "4"} gives "1, 2, 4". The separator test looks at the
// text so far, so {"", "a"} gives "a".
std::string joined(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& value : values) text += (text.empty() ? "" : ", ") + value;
    return text;
}

QTableWidgetItem* readOnlyItem(const std::string& text) {
    auto* item = new QTableWidgetItem(ToQString(text));
    // Clearing ItemIsEditable makes only this column read only; the name and value cells stay
    // editable.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

std::string scriptSummary(const LayoutScript& script, const ScriptLayoutMap* map) {
    std::string text = "File: " + script.fileName;
    // With no map, only the file line and this notice appear.
    if (!map) return text + "\nThe script's map could not be built with these parameters.";
    if (!map->name.empty()) text += "\nName: " + map->name;
    if (!map->description.empty()) text += "\n" + map->description;
    // For example, 256 words of 8 bits, not inverted and big endian, read "256 words of 8 bits,
    // big endian".
    text += "\n" + std::to_string(map->words) + " words of " + std::to_string(map->wordBits) + " bits, " +
            (map->bigEndian ? "big" : "little") + " endian" + (map->invert ? ", cells inverted" : "");
    return text;
}

}  // namespace

TLayoutScriptForm::TLayoutScriptForm(const LayoutScript& script, const ScriptLayoutMap* map, QWidget* parent)
    : QDialog(parent) {
    setObjectName("LayoutScriptForm");
    setWindowTitle("Layout script");
    resize(520, 420);

    ScriptLabel = new QLabel(ToQString(scriptSummary(script, map)), this);
    ScriptLabel->setObjectName("ScriptLabel");
    ScriptLabel->setWordWrap(true);

    // Declared parameters first, in the script's order, then the other ones given.
    struct Row {
        std::string name, value, suggested;
    };
    std::vector<Row> rows;
    // Returns the first value given for the name, or an empty string when the script gives none.
    auto given = [&script](const std::string& name) -> std::string {
        for (const auto& [key, value] : script.params)
            if (key == name) return value;
        return {};
    };
    // Declared parameters come only from a map, so a failed map lists only the given ones.
    if (map)
        for (const auto& [name, values] : map->parameters)
            rows.push_back({name, given(name), joined(values)});
    for (const auto& [name, value] : script.params) {
        // A name already in the table is skipped. A parameter given twice therefore shows once,
        // with its first value.
        const bool listed =
            std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.name == name; });
        if (!listed) rows.push_back({name, value, ""});
    }

    ParamsTable = new QTableWidget(static_cast<int>(rows.size()) + kEmptyRows, 3, this);
    ParamsTable->setObjectName("ParamsTable");
    ParamsTable->setHorizontalHeaderLabels({"Parameter", "Value", "Values worth trying"});
    ParamsTable->horizontalHeader()->setStretchLastSection(true);
    ParamsTable->verticalHeader()->hide();
    for (int r = 0; r < ParamsTable->rowCount(); ++r) {
        // Rows past the listed ones are filled with an empty Row, so every cell holds an item.
        const Row row = r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)] : Row{};
        ParamsTable->setItem(r, kNameColumn, new QTableWidgetItem(ToQString(row.name)));
        ParamsTable->setItem(r, kValueColumn, new QTableWidgetItem(ToQString(row.value)));
        ParamsTable->setItem(r, kSuggestedColumn, readOnlyItem(row.suggested));
    }

    auto* printedLabel = new QLabel("Printed by the script:", this);
    PrintedMemo = new QPlainTextEdit(this);
    PrintedMemo->setObjectName("PrintedMemo");
    PrintedMemo->setReadOnly(true);
    PrintedMemo->setPlainText(map ? ToQString(map->printed) : QString());

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ScriptLabel);
    // Stretch factors 2 and 1 give the table two thirds of the extra height and the printed text
    // one third.
    layout->addWidget(ParamsTable, 2);
    layout->addWidget(printedLabel);
    layout->addWidget(PrintedMemo, 1);
    layout->addLayout(buttons);
}

TLayoutScriptForm::Params TLayoutScriptForm::params() const {
    Params params;
    for (int r = 0; r < ParamsTable->rowCount(); ++r) {
        const QTableWidgetItem* name = ParamsTable->item(r, kNameColumn);
        const QTableWidgetItem* value = ParamsTable->item(r, kValueColumn);
        // Names are trimmed and values are not, so a value of only spaces still counts: the name "
        // w " with value "8" gives ("w", "8"). A missing item reads as empty.
        const std::string nameText = name ? ToStdString(name->text().trimmed()) : std::string();
        const std::string valueText = value ? ToStdString(value->text()) : std::string();
        if (!nameText.empty() && !valueText.empty()) params.emplace_back(nameText, valueText);
    }
    return params;
}

}  // namespace zandrel
