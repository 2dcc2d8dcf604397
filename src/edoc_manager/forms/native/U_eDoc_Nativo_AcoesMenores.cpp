// Small actions of the manager that belong to no document family: the access key copied from
// the NF-e or the received-document tab, the company logo in the form's reports and the line
// of the ERP's log table.

#include "U_eDoc_Nativo.h"

#include "framework/U_NORVA.h"
#include "framework/U_Relatorio_Default.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace edoc_manager {

namespace {

// A click on a key field opens the key menu on it.
class CliqueChave : public QObject {
public:
    CliqueChave(TF_eDoc_Nativo* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) form_->DBText4Click(o);
        return QObject::eventFilter(o, e);
    }

private:
    TF_eDoc_Nativo* form_;
};

}  // namespace

void TF_eDoc_Nativo::criarAcoesMenores()
{
    DBText4 = findChild<ui::DBText*>(QStringLiteral("DBText_CHAVE_ACESSO"));
    DBText18 = new ui::DBText(TabSheetDFe, QStringLiteral("DBText18"));
    DBText18->SetDataSource(&DS_NotasDestinadas);
    DBText18->SetDataField(QStringLiteral("CHAVE_ACESSO_NFE"));
    if (auto* l = qobject_cast<QVBoxLayout*>(TabSheetDFe->layout())) l->addWidget(DBText18);
    ppChaveAcesso = new QMenu(this);
    ppChaveAcesso->setObjectName(QStringLiteral("ppChaveAcesso"));
    CopiarChaveAcesso1 = ppChaveAcesso->addAction(QStringLiteral("Copiar Chave Acesso"));
    CopiarChaveAcesso1->setObjectName(QStringLiteral("CopiarChaveAcesso1"));
    QObject::connect(CopiarChaveAcesso1, &QAction::triggered, this, [this] { CopiarChaveAcesso1Click(CopiarChaveAcesso1); });
    auto* clique = new CliqueChave(this);
    for (ui::DBText* t : {DBText4, DBText18})
        if (t) {
            t->installEventFilter(clique);
            t->setCursor(Qt::PointingHandCursor);
        }


    // Each report reads the logo once per form; a hidden logo image is never read.
    const auto logo = [](platform::report::Report* r, const QString& nome, int& tag) {
        if (!r) return;
        auto* imagem = r->Find<platform::report::Picture>(nome);
        if (!imagem) return;
        r->BeforePrint = [imagem, &tag](platform::report::Report&) { framework::CarregaLogotipo(*imagem, tag); };
    };
    logo(ValePallet.get(), QStringLiteral("ppImageValePallet"), logoValePallet);
    logo(Relatorio.get(), QStringLiteral("ppImage2"), logoConferenciaNFe);
    logo(RelatorioNFSe.get(), QStringLiteral("ppImage5"), logoNFSe);
}

void TF_eDoc_Nativo::DBText4Click(QObject* Sender)
{
    chaveMenu = qobject_cast<ui::DBText*>(Sender);
    if (chaveMenu) ppChaveAcesso->popup(QCursor::pos());
}

void TF_eDoc_Nativo::CopiarChaveAcesso1Click(QObject*)
{
    if (!chaveMenu) return;
    // The key as stored: the panel shows it punctuated.
    const data::Field* f = chaveMenu->Field();
    ui::dialogs().SetClipboardText(f ? f->AsString() : chaveMenu->text());
}

}  // namespace edoc_manager
