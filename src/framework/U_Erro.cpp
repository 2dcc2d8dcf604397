/*
 * Shows an exception to the user in a borderless window, worded by the database where possible.
 * Translate decides the route: aborts are dropped, errors arriving while the window is up go to
 * the plain box, messages with a certain marker lead to a list of inconsistencies, and the rest
 * open the window modally. The raw text stays in sMensagemTecnica beside the wording in Memo1, so
 * the popup menu can copy both. Closing works through the modal result.
 */
#include "framework/U_Erro.h"

#include "framework/U_ProcessarContabilizacaoInconsistencia.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

namespace framework {

namespace ui = platform::ui;
namespace data = platform::data;

TF_Erro* F_Erro = nullptr;

namespace {

// The window, the painted background and the child positions all derive from these two sizes, so
// they change together.
constexpr int kWidth = 480;
constexpr int kHeight = 220;

QString messageOf(const std::exception& e)
{
    // A DataError hands over its own message as a QString; the what() text of other exceptions is
    // read as UTF-8.
    if (const auto* d = dynamic_cast<const data::DataError*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

QPixmap background()
{
    QPixmap p(kWidth, kHeight);
    p.fill(Qt::white);
    QPainter painter(&p);
    QLinearGradient band(0, 0, 0, kHeight);
    band.setColorAt(0, QColor(0x1F, 0x3A, 0x73));
    band.setColorAt(1, QColor(0x5B, 0x7D, 0xB8));
    painter.fillRect(0, 0, 72, kHeight, band);
    painter.setPen(QColor(0xC8, 0xD2, 0xE6));
    // The outline of drawRect reaches one pixel beyond the given size, so the right and bottom
    // edges would fall outside the pixmap without the - 1.
    painter.drawRect(0, 0, kWidth - 1, kHeight - 1);
    return p;
}

}  // namespace

TF_Erro::TF_Erro(QObject* owner, const QString& name) : Form(owner, name)
{
    SetCaption(QStringLiteral("Mensagem"));
    // Without a border there is no title bar to close the window by; the OK button and the menu's
    // Fechar item do that, sharing one handler.
    SetBorderStyle(ui::BorderStyle::None);
    Position = ui::FormPosition::ScreenCenter;
    ui::setColor(this, ui::clWhite);
    setFixedSize(kWidth, kHeight);

    Image1 = new ui::Label(this, QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kWidth, kHeight);
    Image1->setPixmap(background());
    Image2 = new ui::Label(this, QStringLiteral("Image2"));
    Image2->setGeometry(16, 16, 40, 40);
    Image2->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(40, 40));

    Memo1 = new ui::Memo(this, QStringLiteral("Memo1"));
    Memo1->setGeometry(88, 16, kWidth - 104, kHeight - 72);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    ui::setColor(Memo1, ui::clWhite);
    ui::setFontColor(Memo1, ui::clNavy);

    SpeedButton1 = new ui::SpeedButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("&OK"));
    SpeedButton1->setGeometry(kWidth - 104, kHeight - 44, 88, 28);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->OnClick = [this](QObject* s) { SpeedButton1Click(s); };

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->Add(QStringLiteral("Copiarinformaestcnicas1"),
                                              QStringLiteral("Copiar informações técnicas"), QString(),
                                              [this](QObject* s) { Copiarinformaestcnicas1Click(s); });
    Fechar1 = PopupMenu1->Add(QStringLiteral("Fechar1"), QStringLiteral("Fechar"), QStringLiteral("Enter"),
                              [this](QObject* s) { SpeedButton1Click(s); });
    ui::setPopupMenu(Memo1, PopupMenu1);

    // Image1 covers the whole window and has to stay beneath its siblings, or it would hide the
    // memo and the button.
    Image1->lower();
}

void TF_Erro::Translate(QObject*, const std::exception& E)
{
    // An abort ends an operation without a message, so it is tested before anything is shown.
    if (dynamic_cast<const data::Abort*>(&E))
        return;
    // An error raised while this window is up (by a handler behind it) still reaches the
    // user, in the plain box.
    if (inModal() || Visible()) {
        ui::application().ShowException(E);
        return;
    }
    const QString message = messageOf(E);
    // With this marker in the text the message itself is not shown. An exception from
    // showInconsistencies leaves Translate and reaches its caller.
    if (message.contains(QLatin1String("CTB_ONLINE"))) {
        showInconsistencies();
        return;
    }
    sMensagemTecnica = message;
    Memo1->SetText(wording(message));
    ShowModal();
}

QString TF_Erro::wording(const QString& message)
{
    // Without the database (no connection, or the wording itself fails) the technical
    // text is all there is to show.
    try {
        data::Query q;
        // The message is bound as a parameter, so quotes inside it cannot break the statement.
        q.SQL.Add("select norva.pkg_erro.mensagem_erro(:1) mensagem from dual");
        q.ParamByName("1").SetAsString(message);
        q.Open();
        return q.FieldByName("mensagem").AsString();
    } catch (const std::exception&) {
        return message;
    }
}

void TF_Erro::showInconsistencies()
{
    auto execute = [](const char* sql) {
        data::Query q;
        q.SQL.Add(QString::fromUtf8(sql));
        q.ExecSQL();
    };
    auto clear = [&] {
        execute("BEGIN"
            "  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
            "  DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;"
            "END;");
    };
    // Runs before the try block: if it fails, the error goes straight to the caller, with no list
    // and no clearing.
    execute("BEGIN"
        "  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;"
        "END;");
    try {
        auto* form = ui::CreateForm<TF_ProcessarContabilizacaoInconsistencia>(nullptr);
        // Frees the form when the try block is left, normally or by an exception, so it is gone
        // before clear runs on either path.
        struct Freed {
            ui::Form* f;
            ~Freed() { f->Free(); }
        } freed{form};
        // The query is closed first so that Open reads the rows as they stand after the call
        // above. An empty result shows no window.
        form->Q_Inconsistencia.Close();
        form->Q_Inconsistencia.Open();
        if (!form->Q_Inconsistencia.IsEmpty())
            form->ShowModal();
    } catch (...) {
        // The findings are cleared whatever happened to the list.
        try {
            // A failure while clearing is swallowed here so that the rethrow below still delivers
            // the first error.
            clear();
        } catch (const std::exception&) {
        }
        throw;
    }
    // On the normal path there is no earlier error to protect, so a failure to clear does reach
    // the caller.
    clear();
}

void TF_Erro::SpeedButton1Click(QObject*) { SetModalResult(ui::mrOk); }

void TF_Erro::Copiarinformaestcnicas1Click(QObject*)
{
    // The empty string becomes a blank line between the displayed message and the technical one.
    // Both are the same text when wording had to fall back.
    const QStringList lines{QStringLiteral("****** Mensagem Exibida ******"), Memo1->Text(), QString(),
                            QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    ui::dialogs().SetClipboardText(lines.join(QLatin1Char('\n')));
}

}  // namespace framework
