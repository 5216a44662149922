/*
 * Builds the main window first, because the export window takes its document and calls back into
 * it, and the select-pattern window takes it as parent. The byte view and select-pattern window
 * are made next, then all three are attached to the main window. The destructor detaches them
 * before freeing them in reverse order, so the main window is freed last.
 */
#include "ui/ProgramWindows.h"

#include "ui/ErrorReport.h"
#include "ui/Exportfrm.h"
#include "ui/Hexfrm.h"
#include "ui/Selpatfrm.h"

namespace zandrel {

ProgramWindows::ProgramWindows(Dialogs& dialogs, TMainForm::SettingsOpener openSettings,
                               const std::optional<std::string>& fileToOpen) {
    main_ = std::make_unique<TMainForm>(dialogs, std::move(openSettings));
    main_->show();
    main_->FormShow();
    // The lambdas hold this raw pointer. It stays valid for them because exportForm_ is always
    // reset before main_.
    TMainForm* mainForm = main_.get();
    exportForm_ = std::make_unique<TExportForm>(
        main_->document(), dialogs,
        TExportForm::Owner{[mainForm] { mainForm->ReadLayoutParams(); },
                           [mainForm](const ExportOptions& options) { mainForm->setExportOptions(options); },
                           [mainForm] { mainForm->RefreshExport(); }});
    hexForm_ = std::make_unique<THexForm>();
    selPatForm_ = std::make_unique<TSelPatForm>(main_.get());
    main_->attachWindows(exportForm_.get(), hexForm_.get(), selPatForm_.get());
    // Opened once every window is there, so the byte view follows the file as after any open.
    if (fileToOpen) RunCommand([&] { main_->openFile(*fileToOpen); });
}

ProgramWindows::~ProgramWindows() {
    // Detaching first keeps the main window from holding pointers to windows that are about to be
    // freed. The check covers a constructor that threw before main_ was set.
    if (main_) main_->attachWindows(nullptr, nullptr, nullptr);
    selPatForm_.reset();
    hexForm_.reset();
    exportForm_.reset();
    main_.reset();
}

}  // namespace zandrel
