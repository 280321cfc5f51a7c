/*
 * Builds the modal login dialog from a connection's settings and writes the edited values back
 * into it. The constructor fills the fields from the connection, removes the user-name and role
 * prefixes for display, and fills the role list. ApplyToConnection adds the prefixes back and sets
 * the database, user, password and role. Execute runs the dialog and applies the values only on
 * OK. Install makes Execute the session's login prompt.
 */
#include "ui/dlgLogin.h"

#include "db/IB_Connection.h"
#include "db/IB_Session.h"
#include "kit/QtText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QValidator>
#include <QVBoxLayout>

namespace varnel::ui {

namespace {

// Upper-cases every character typed into the user-name field.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the input to upper case and always accepts it, so typed or pasted text, e.g.
    // "sysdba", ends up as "SYSDBA".
    State validate(QString& Input, int&) const override
    {
        Input = Input.toUpper();
        return Acceptable;
    }
};

bool IsBuiltInUser(const QString& User)
{
    // Surrounding blanks and case are ignored, so " sysdba " counts as a built-in user.
    QString u = User.trimmed().toUpper();
    return u == "SYSDBA" || u == "PUBLIC";
}

} // namespace

TdlgLogin::TdlgLogin(varnel::db::TIB_Connection& Connection, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint), FConnection(Connection)
{
    setObjectName("dlgLogin");
    setModal(true);
    // For example, a display name of "App" gives "App Login Dialog"; a non-empty LoginCaption
    // replaces it entirely.
    QString caption = QGuiApplication::applicationDisplayName().trimmed() + " Login Dialog";
    if (!Connection.LoginCaption().empty())
        caption = ToQString(Connection.LoginCaption());
    setWindowTitle(caption);

    lbDatabase = new QLabel("Database", this);
    lbUserName = new QLabel("User", this);
    lbPassword = new QLabel("Password", this);
    lbSQLRole = new QLabel("SQL Role", this);
    edDatabase = new QLineEdit(this);
    edDatabase->setObjectName("edDatabase");
    edUserName = new QLineEdit(this);
    edUserName->setObjectName("edUserName");
    edUserName->setValidator(new UpperCaseValidator(edUserName));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName("edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    // The style-sheet property takes the mask character as a Unicode code point.
    edPassword->setStyleSheet("lineedit-password-character: 42");
    cbSQLRole = new QComboBox(this);
    cbSQLRole->setObjectName("cbSQLRole");
    // Editable, so a role that is not in the list can be typed.
    cbSQLRole->setEditable(true);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton("&Help", this);
    HelpBtn->setObjectName("HelpBtn");
    lbDatabase->setBuddy(edDatabase);
    lbUserName->setBuddy(edUserName);
    lbPassword->setBuddy(edPassword);
    lbSQLRole->setBuddy(cbSQLRole);

    auto* grid = new QGridLayout;
    grid->addWidget(lbDatabase, 0, 0);
    grid->addWidget(edDatabase, 0, 1);
    grid->addWidget(lbUserName, 1, 0);
    grid->addWidget(edUserName, 1, 1);
    grid->addWidget(lbPassword, 2, 0);
    grid->addWidget(edPassword, 2, 1);
    grid->addWidget(lbSQLRole, 3, 0);
    grid->addWidget(cbSQLRole, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addLayout(buttons);
    box->setSizeConstraint(QLayout::SetFixedSize);

    // The password comes first in the tab order.
    setTabOrder(edPassword, cbSQLRole);
    // With the line above, these calls make a closed cycle: password, role, OK, Cancel, Help,
    // database, user, then back to password.
    setTabOrder(cbSQLRole, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, HelpBtn);
    setTabOrder(HelpBtn, edDatabase);
    setTabOrder(edDatabase, edUserName);
    setTabOrder(edUserName, edPassword);

    edDatabase->setText(ToQString(Connection.Database()));
    if (Connection.LoginDBReadOnly()) {
        // Read-only rather than disabled, so the text can still be selected and copied; the
        // window-colour background marks it as not editable.
        edDatabase->setReadOnly(true);
        QPalette p = edDatabase->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        edDatabase->setPalette(p);
    }
    QString user = ToQString(Connection.Username());
    QString userPrefix = ToQString(Connection.LoginUsernamePrefix());
    // For example, with prefix "X_" the user "X_JOHN" is shown as "JOHN"; SYSDBA and PUBLIC, and
    // names without the prefix, are shown whole.
    if (!userPrefix.isEmpty() && !IsBuiltInUser(user) && user.startsWith(userPrefix, Qt::CaseInsensitive))
        user = user.mid(userPrefix.size());
    edUserName->setText(user);
    edPassword->setText(ToQString(Connection.Password()));
    // Runs of CR, LF, comma and semicolon separate the roles and empty pieces are dropped, so "A,
    // B;\r\nC" gives "A", "B" and "C" after trimming.
    for (const QString& role : ToQString(Connection.LoginSQLRoleList()).split(QRegularExpression("[\\r\\n,;]+"), Qt::SkipEmptyParts))
        cbSQLRole->addItem(role.trimmed());
    QString role = ToQString(Connection.SQLRole());
    QString rolePrefix = ToQString(Connection.LoginSQLRolePrefix());
    // Unlike the user name, the role prefix is stripped with no built-in exception.
    if (!rolePrefix.isEmpty() && role.startsWith(rolePrefix, Qt::CaseInsensitive))
        role = role.mid(rolePrefix.size());
    cbSQLRole->setEditText(role);
    // Help is shown only when the connection has a help context; nothing is connected to its click
    // here.
    HelpBtn->setVisible(Connection.LoginHelpContext() != 0);
    edPassword->setFocus();

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgLogin::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (QScreen* screen = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    // Focus is chosen when the dialog is shown: an empty user name takes it, otherwise the
    // password.
    if (edUserName->text().isEmpty())
        edUserName->setFocus();
    else
        edPassword->setFocus();
}

void TdlgLogin::ApplyToConnection()
{
    FConnection.SetDatabase(FromQString(edDatabase->text()));
    QString user = edUserName->text().trimmed();
    QString userPrefix = ToQString(FConnection.LoginUsernamePrefix());
    // An empty name stays empty and a built-in name gets no prefix; for example, "JOHN" with
    // prefix "X_" is written as "X_JOHN".
    if (!user.isEmpty() && !IsBuiltInUser(user))
        user = userPrefix + user;
    FConnection.SetUsername(FromQString(user));
    FConnection.SetPassword(FromQString(edPassword->text()));
    // On an editable combo box, currentText is the edited text, whether or not it is in the list.
    QString role = cbSQLRole->currentText().trimmed();
    // An empty role is written empty; any other role gets the role prefix, with no built-in
    // exception.
    if (!role.isEmpty())
        role = ToQString(FConnection.LoginSQLRolePrefix()) + role;
    FConnection.SetSQLRole(FromQString(role));
}

bool TdlgLogin::Execute(varnel::db::TIB_Connection& Connection, QWidget* Parent)
{
    TdlgLogin dialog(Connection, Parent);
    // The values are written only after Accepted, so Cancel or closing the dialog leaves the
    // connection unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.ApplyToConnection();
    return true;
}

void TdlgLogin::Install(varnel::db::TIB_Session& Session)
{
    // The prompt runs without a parent widget.
    Session.OnLoginPrompt = [](varnel::db::TIB_Connection& C) { return TdlgLogin::Execute(C); };
}

} // namespace varnel::ui
