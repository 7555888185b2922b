#include "mainwin/frmMainMenu.h"

frmMainMenu::frmMainMenu() : Form(QStringLiteral("frmMainMenu")) {
    SetCaption(QStringLiteral("LORIVEX メイン画面"));
    setAccessibleName(QStringLiteral("LORIVEX メイン画面"));
    resize(800, 600);
}
