/*
 * Asks the user something through a modal box: a message, a line of text, a file name or a folder.
 * A request first checks whether the program is ending, in which case it returns the cancelling
 * answer without asking; then it hands a filled BoxRecord to the current Responder if there is
 * one; only after that is a Qt dialog built and run. Flags, button styles and filters in the
 * callers' notation are translated to Qt's on the way in, and results back on the way out. The
 * application title is shared state that stands in where a message, input or folder box gets no
 * title.
 */
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "platform/ui/command.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"

namespace platform::ui {

namespace {

// The string is built on the first call, so it can be used even while other static objects are
// still being initialised.
QString& TitleStore() {
    static QString title;
    return title;
}

QString Shown(const QString& title) {
    return title.isEmpty() ? ApplicationTitle() : title;
}

// The program writes CR LF; Qt breaks lines on LF alone.
QString QtText(QString text) {
    // The pair must go first: "a\r\nb" becomes "a\nb", whereas replacing single CRs first would
    // give two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A modal window takes precedence, so a box opened from it stacks above it. The result is null
// when no window of the program is active, and the dialog then has no parent.
QWidget* DialogParent() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

struct ButtonChoice {
    QMessageBox::StandardButton qt;
    int answer;
};

// The order matters: ShowMessageBox uses the position in this list as the number of the default
// button.
std::vector<ButtonChoice> Buttons(int style) {
    switch (style & mb::ButtonsMask) {
        case mb::OKCancel:
            return {{QMessageBox::Ok, mb::OK}, {QMessageBox::Cancel, mb::Cancel}};
        case mb::YesNoCancel:
            return {{QMessageBox::Yes, mb::Yes},
                    {QMessageBox::No, mb::No},
                    {QMessageBox::Cancel, mb::Cancel}};
        case mb::YesNo:
            return {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}};
        default:
            return {{QMessageBox::Ok, mb::OK}};
    }
}

QMessageBox::Icon Icon(int style) {
    switch (style & mb::IconMask) {
        case mb::Critical:
            return QMessageBox::Critical;
        case mb::Question:
            return QMessageBox::Question;
        case mb::Exclamation:
            return QMessageBox::Warning;
        case mb::Information:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Default-button bits of the style (second: 256, third: 512).
constexpr int kDefaultButtonMask = 768;

int ShowMessageBox(const QString& text, int style, const QString& title) {
    QMessageBox box(Icon(style), title, QtText(text), QMessageBox::NoButton, DialogParent());
    const std::vector<ButtonChoice> choices = Buttons(style);
    std::vector<QPushButton*> buttons;
    for (const ButtonChoice& s : choices) buttons.push_back(box.addButton(s.qt));
    // The bits divided by 256 give an index from 0: 256 with YesNo gives 1, the No button. An
    // index past the end falls back to the last button, so 512 with OKCancel gives 2 and is cut to
    // 1, Cancel.
    const size_t def = std::min<size_t>((style & kDefaultButtonMask) / 256, buttons.size() - 1);
    box.setDefaultButton(buttons[def]);
    // QMessageBox picks the escape button itself: OK alone, else Cancel, else No.
    const CommandWait wait(&box);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return choices[i].answer;
    // Reached when the box ended without one of its buttons being recorded as clicked.
    return mb::CancelAnswer(style);
}

}  // namespace

// The answer that commits to nothing among the buttons shown; with OK alone, that can only be OK.
int mb::CancelAnswer(int style) {
    switch (style & ButtonsMask) {
        case OKOnly:
            return OK;
        case YesNo:
            return No;
        default:
            return Cancel;
    }
}

QString ApplicationTitle() {
    return TitleStore().isEmpty() ? QCoreApplication::applicationName() : TitleStore();
}

void SetApplicationTitle(const QString& title) {
    TitleStore() = title;
}

int MsgBox(const QString& text, int style, const QString& title) {
    // After the program's End nothing asks the user anything any more.
    if (Forms::Ending()) return mb::CancelAnswer(style);
    if (Responder* r = Responder::current()) {
        // The text is recorded as the caller passed it, before QtText changes its line breaks, but
        // the title is the one that would be shown.
        BoxRecord rec{BoxRecord::Kind::MsgBox, text, Shown(title), 0, 0, {}, 0, {}};
        rec.buttons = style & mb::ButtonsMask;
        rec.icon = style & mb::IconMask;
        return r->takeMsgBox(rec);
    }
    return ShowMessageBox(text, style, Shown(title));
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    if (Forms::Ending()) return {};
    if (Responder* r = Responder::current()) {
        BoxRecord rec{BoxRecord::Kind::InputBox, prompt, Shown(title), 0, 0, {}, 0, {}};
        rec.defaultText = defaultText;
        return r->takeInputBox(rec);
    }
    QInputDialog dlg(DialogParent());
    dlg.setWindowTitle(Shown(title));
    dlg.setLabelText(QtText(prompt));
    dlg.setTextValue(defaultText);
    const CommandWait wait(&dlg);
    // Cancelling gives an empty string, so a caller testing only for emptiness cannot tell it from
    // an empty text that was accepted.
    if (dlg.exec() != QDialog::Accepted) return {};
    return dlg.textValue();
}

// Turns description and pattern pairs split by bars into Qt's list: "Text (*.txt)|*.txt|All|*.*"
// becomes "Text (*.txt);;All (*)".
QString FileDialog::QtFilter(const QString& vbFilter) {
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Stops before a last part that has no partner, so a description without a pattern is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        const QString pattern = parts[i + 1].trimmed();
        // Qt reads the patterns from the parentheses at the end, separated by
        // blanks; "*.*" there would hide files without an extension.
        QStringList patterns = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        const QString shownPattern = QLatin1Char('(') + pattern + QLatin1Char(')');
        // A description that already ends in its pattern would otherwise show it twice, as in
        // "Text (*.txt) (*.txt)".
        if (desc.contains(shownPattern)) desc = desc.remove(shownPattern).trimmed();
        if (!desc.isEmpty()) desc += QLatin1Char(' ');
        filters << desc + QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QLatin1String(";;"));
}

namespace {

// QFileDialog knows "the file must exist" but not "its folder must": a name
// in a folder that is not there keeps the dialog open, as the common dialog
// did with the flag 2048.
class PathCheckingFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    bool pathMustExist = false;

    void accept() override {
        if (pathMustExist) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty()) {
                const QFileInfo chosen(files.constFirst());
                // Returning without calling the base class is what keeps the dialog open. A chosen
                // folder goes through to the base class.
                if (!chosen.isDir() && !chosen.absoluteDir().exists()) return;
            }
        }
        QFileDialog::accept();
    }
};

QString RunFileDialog(FileDialog& d, bool save) {
    PathCheckingFileDialog dlg(DialogParent(), d.DialogTitle, d.InitDir);
    // With Qt's own dialog, confirming goes through accept() above, which can still refuse.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (!d.Filter.isEmpty()) dlg.setNameFilter(FileDialog::QtFilter(d.Filter));
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        if (!(d.Flags & FileDialog::OverwritePrompt))
            dlg.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        // AnyFile also lets a name through that does not exist, so the caller has to cope with a
        // missing file.
        dlg.setFileMode(QFileDialog::AnyFile);
    }
    dlg.pathMustExist = (d.Flags & FileDialog::PathMustExist) != 0;
    if (!d.FileName.isEmpty()) dlg.selectFile(d.FileName);
    const CommandWait wait(&dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return QFileInfo(dlg.selectedFiles().constFirst()).absoluteFilePath();
}

QString Choose(FileDialog& d, bool save) {
    if (Forms::Ending()) return {};
    if (Responder* r = Responder::current()) {
        const BoxRecord rec{save ? BoxRecord::Kind::SaveDialog : BoxRecord::Kind::OpenDialog,
                            d.Filter,
                            d.DialogTitle,
                            0,
                            0,
                            d.InitDir,
                            d.Flags,
                            d.FileName};
        return r->takeFileDialog(rec);
    }
    return RunFileDialog(d, save);
}

}  // namespace

QString BrowseForFolder(const QString& title, const QString& initialDir) {
    if (Forms::Ending()) return {};
    if (Responder* r = Responder::current()) {
        const BoxRecord rec{
            BoxRecord::Kind::FolderDialog, {}, Shown(title), 0, 0, initialDir, 0, {}};
        return r->takeFileDialog(rec);
    }
    QFileDialog dlg(DialogParent(), Shown(title), initialDir);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return QFileInfo(dlg.selectedFiles().constFirst()).absoluteFilePath();
}

void FileDialog::ShowOpen() {
    // FileName is both input and output: it preselects a file, then takes the result, and is empty
    // after a cancel.
    FileName = Choose(*this, false);
}
void FileDialog::ShowSave() {
    FileName = Choose(*this, true);
}

}  // namespace platform::ui
