// The file commands: open a file, save the project, the image and the exported bytes.

#include <algorithm>

#include "core/Errors.h"
#include "core/Loaders.h"
#include "render/ReplacingFile.h"
#include "render/SaveImage.h"
#include "ui/DocumentRefresh.h"
#include "ui/Mainfrm.h"

namespace zandrel {

const FileDialogSettings& TMainForm::OpenDialogSettings() {
    static const FileDialogSettings settings{
        {{"Project, text and binary files (*.bit;*.txt, *.bin)", "*.bit;*.txt;*.bin"},
         {"Bit project files (*.bit)", "*.bit"},
         {"Binary files (*.bin)", "*.bin"},
         {"Text files (*.txt)", "*.txt"}},
        ".txt",
        /*OverwritePrompt=*/false,
        /*PathMustExist=*/true,
        /*FileMustExist=*/true,
        ""};
    return settings;
}

const FileDialogSettings& TMainForm::ProjectSaveDialogSettings() {
    static const FileDialogSettings settings{
        {{"Bit project files (*.bit)", "*.bit"}}, ".bit", true, true, false, ""};
    return settings;
}

const FileDialogSettings& TMainForm::ImageSaveDialogSettings() {
    static const FileDialogSettings settings{
        {{"PNG images", "*.png"}, {"TIFF images", "*.tif"}, {"JPEG images", "*.jpg"}},
        ".png",
        true,
        false,
        false,
        ""};
    return settings;
}

const FileDialogSettings& TMainForm::BinSaveDialogSettings() {
    static const FileDialogSettings settings{
        {{"Binary files (*.bin)", "*.bin"}}, ".bin", true, true, false, ""};
    return settings;
}

namespace {

/// Runs a save dialog by the working-directory rule; the chosen path, which the dialog keeps.
std::optional<std::string> runSaveDialog(Dialogs& dialogs, const FileDialogSettings& settings,
                                         DialogStart& dialog, std::string& workingDir) {
    PrepareSaveDialog(dialog, workingDir);
    std::optional<std::string> path = dialogs.saveFile(settings, dialog);
    if (!path) return std::nullopt;
    dialog.FileName = *path;
    workingDir = DirectoryPart(*path);
    return path;
}

}  // namespace

void TMainForm::OpenBinFileButtonClick() {
    PrepareOpenDialog(FileOpenDialog, workingDir_);
    const std::optional<std::string> path = dialogs_.openFile(OpenDialogSettings(), FileOpenDialog);
    if (!path) return;
    openFile(*path);
}

void TMainForm::openFile(const std::string& path) {
    // The file is read whole before anything changes: a load that fails leaves everything as it was.
    // A large file shows a window with Cancel; a load stopped there changes nothing at all, not even
    // the folder where the next file dialog starts.
    StopAwareProgress progress(mapProgress_.get());
    std::optional<LoadedDocument> loaded =
        LoadDocumentFile(FileKindOfPath(path), path, doc_.options(), feedback_, &progress);
    if (progress.stopped()) return;
    FileOpenDialog.FileName = path;
    workingDir_ = DirectoryPart(path);
    if (!loaded) return;
    const std::string trailer = std::move(loaded->trailer);
    LayoutTexts edits = layoutTexts();
    TakeLoadedDocument(doc_, std::move(*loaded), path, edits, feedback_);
    rememberRecentFile(path);
    setEditTexts(edits);
    refreshAfterOpen();
    startNewHistory();
    markSaved(FileKindOfPath(path) == FileKind::Project ? path : std::string());
    takePhotoFitOf(trailer, path);
}

std::optional<std::string> TMainForm::runProjectSaveDialog() {
    return runSaveDialog(dialogs_, ProjectSaveDialogSettings(), BitFileSaveDialog, workingDir_);
}

void TMainForm::SaveBitProjButtonClick() {
    const std::optional<std::string> path = runProjectSaveDialog();
    if (!path) return;
    if (SaveBitProject(doc_, readLayout(), *path, feedback_, photoFitTrailer(*path)) <= 0) return;
    markSaved(*path);
    // A project saved is one to open again, as a file opened is.
    rememberRecentFile(*path);
}

void TMainForm::SaveImageButtonClick() {
    const std::optional<std::string> path =
        runSaveDialog(dialogs_, ImageSaveDialogSettings(), JpgSaveDialog, workingDir_);
    if (!path) return;
    // The picture as the last refresh drew it, whatever the layout fields were read as since.
    // A large picture takes a while: a window with Cancel appears, and the events are handled.
    SaveBitmapImage(refresh_->shownLayout(), refresh_->shownCells(), *path, mapProgress_.get());
}

void TMainForm::SaveBinButtonClick() {
    // Fewer than 8 bits make no byte: saving would write the bytes of earlier data.
    if (doc_.BinDataLen() < 8) {
        dialogs_.message("No data to export.", "ERROR");
        return;
    }
    const std::optional<std::string> path =
        runSaveDialog(dialogs_, BinSaveDialogSettings(), BinSaveDialog, workingDir_);
    if (!path) return;
    std::optional<ReplacingFile> file;
    try {
        file.emplace(*path);
    } catch (const Error&) {
        dialogs_.message("Unable to open .bin file to write!", "ERROR");
        return;
    }
    RefreshExport();
    // A short write names the system's reason (a full disk, say); the earlier file then stays.
    file->write(doc_.ExportData().data(), doc_.ExportData().size());
    file->commit();
}

}  // namespace zandrel
