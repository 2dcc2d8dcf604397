/*
 * Prints the newest stored letter of a note in one of three ways, chosen by the company's mode and
 * the check box. In mode "M" the server either prints it itself or supplies a PDF that is printed
 * here; in other modes a local component lays out the PDF. The form holds no letter of its own:
 * note, preferences, printer list and HTTP client come from the open list form, found through its
 * global pointer. vEmpresa must be set before the form is shown, as both FormShow and the print
 * read the mode from it.
 */
#include "edoc_control/U_CartaCorrecaoEletronicaImpressao.h"

#include "edoc_control/U_CartaCorrecaoEletronica.h"
#include "edoc_control/U_CartaCorrecaoEletronicaComponente.h"
#include "edoc_control/U_ControleTipoDocumento.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/ui/Application.h"

#include <QDir>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

TF_CartaCorrecaoEletronicaImpressao* F_CartaCorrecaoEletronicaImpressao = nullptr;

// Splits at semicolons and trims each part. "HP1; HP2;" gives "HP1", "HP2" and an empty last part,
// which is dropped; a blank text gives an empty list.
QStringList carregarImpressoras(const QString& texto)
{
    QStringList out;
    for (const QString& p : texto.split(QLatin1Char(';')))
        if (!p.trimmed().isEmpty()) out << p.trimmed();
    return out;
}

TF_CartaCorrecaoEletronicaImpressao::TF_CartaCorrecaoEletronicaImpressao(QObject* owner)
    : TF_Single_Form5(owner, QStringLiteral("F_CartaCorrecaoEletronicaImpressao"))
{
    F_CartaCorrecaoEletronicaImpressao = this;
    SetCaption(QStringLiteral("Carta de Correção Eletrônica - Impressão"));
    SetClientSize(420, 170);
    B_Print = ToolBar1->AddButton(QStringLiteral("B_Print"), QStringLiteral("&Imprime"), QStringLiteral("Imprimir CCe"),
                                  ui::method(this, &TF_CartaCorrecaoEletronicaImpressao::B_PrintClick));
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setTitle(QStringLiteral("Gerenciador e-Doc"));
    ui::setBounds(GroupBox1, 8, 52, 404, 110);
    auto* l = new ui::Label(GroupBox1, QStringLiteral("Label1"), QStringLiteral("Impressão"));
    ui::setBounds(l, 10, 22, 100, 16);
    CheckUtilizaImpressaoEdoc = new ui::CheckBox(GroupBox1, QStringLiteral("CheckUtilizaImpressaoEdoc"),
                                                 QStringLiteral("Utilizar Gerenciador eDoc"));
    ui::setBounds(CheckUtilizaImpressaoEdoc, 10, 42, 250, 20);
    CheckUtilizaImpressaoEdoc->OnClick = ui::method(this, &TF_CartaCorrecaoEletronicaImpressao::CheckUtilizaImpressaoEdocClick);
    ComboBoxImpressoras = new ui::ComboBox(GroupBox1, QStringLiteral("ComboBoxImpressoras"));
    ui::setBounds(ComboBoxImpressoras, 10, 70, 380, 22);
    ComboBoxImpressoras->setVisible(false);
}

void TF_CartaCorrecaoEletronicaImpressao::FormShow(QObject* Sender)
{
    TF_Single_Form5::FormShow(Sender);
    QString modo;
    RetornaMensageiro(vEmpresa, modo);
    // The printer choice concerns the document server alone, so in other modes the whole group is
    // disabled and the preferences are not read.
    if (modo != QLatin1String("M")) {
        GroupBox1->setEnabled(false);
        return;
    }
    TF_CartaCorrecaoEletronica* lista = F_CartaCorrecaoEletronica;
    // The stored preference counts only if the list is open, its query is active and the user has
    // a preference row; in the other cases the box starts unchecked.
    const bool prefere = lista && lista->Q_UsuarioPreferencias.Active() && !lista->Q_UsuarioPreferencias.IsEmpty()
                         && lista->Q_UsuarioPreferencias.FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).AsInteger() != 0;
    CheckUtilizaImpressaoEdoc->SetChecked(prefere);
    if (!prefere) ComboBoxImpressoras->setVisible(false);
}

void TF_CartaCorrecaoEletronicaImpressao::CheckUtilizaImpressaoEdocClick(QObject*)
{
    if (!CheckUtilizaImpressaoEdoc->Checked()) {
        // Emptying the list also drops the selection, so a printer chosen earlier does not come
        // back when the box is checked again.
        ComboBoxImpressoras->clear();
        ComboBoxImpressoras->setVisible(false);
        return;
    }
    ComboBoxImpressoras->setVisible(true);
    TF_CartaCorrecaoEletronica* lista = F_CartaCorrecaoEletronica;
    if (!lista) return;
    // A closed or empty query gives an empty text, which leads to an empty printer list rather
    // than a read from a missing row.
    const QString texto = lista->Q_Parametros.Active() && !lista->Q_Parametros.IsEmpty()
                              ? lista->Q_Parametros.FieldByName(QStringLiteral("IMPRESSORAS_EDOC")).AsString()
                              : QString();
    const QString salva = lista->Q_UsuarioPreferencias.Active() && !lista->Q_UsuarioPreferencias.IsEmpty()
                              ? lista->Q_UsuarioPreferencias.FieldByName(QStringLiteral("IMPRESSORA")).AsString()
                              : QString();
    carregarImpressoras(texto, salva);
}

void TF_CartaCorrecaoEletronicaImpressao::carregarImpressoras(const QString& texto, const QString& salva)
{
    // The namespace is needed because this method hides the free function of the same name.
    const QStringList itens = edoc_control::carregarImpressoras(texto);
    ComboBoxImpressoras->SetItems(itens);
    const qsizetype i = itens.indexOf(salva);
    // indexOf gives -1 for a printer that is not in the list, and max turns that into the first
    // entry. With "HP1; HP2;" a saved "HP2" selects index 1 and a saved "HP3" selects index 0; an
    // empty list keeps -1, no selection.
    ComboBoxImpressoras->SetItemIndex(itens.isEmpty() ? -1 : int(std::max<qsizetype>(i, 0)));
}

QString TF_CartaCorrecaoEletronicaImpressao::retornaImpressoraSelecionada() const
{
    // Index 0 and -1 both give an empty name, which the print request passes on as it is. With the
    // entries "HP1" and "HP2", choosing the first returns an empty text and choosing the second
    // returns "HP2".
    if (!CheckUtilizaImpressaoEdoc->Checked() || ComboBoxImpressoras->ItemIndex() <= 0) return {};
    return ComboBoxImpressoras->Text();
}

void TF_CartaCorrecaoEletronicaImpressao::B_PrintClick(QObject*)
{
    QString modo;
    // Read again at the click, so the route follows the company's present mode and not the one
    // found when the form was shown.
    RetornaMensageiro(vEmpresa, modo);
    const bool servidor = modo == QLatin1String("M");
    TF_CartaCorrecaoEletronica* lista = F_CartaCorrecaoEletronica;
    // In mode "M" the key, the cookie and the HTTP client all belong to the list, so nothing can
    // be printed without it.
    if (servidor && !lista) throw data::DataError(QStringLiteral("A lista de cartas de correção não está aberta."));
    const QString chave = servidor ? lista->Q_NFe.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString() : QString();
    if (servidor && CheckUtilizaImpressaoEdoc->Checked()) {
        // The cookie parameters are set before the request in both server routes.
        lista->setarParametrosCookie();
        // The server prints by itself here, so the answer serves only to detect an error:
        // validaException gets it and nothing is downloaded.
        lista->IdHTTP1.validaException(lista->IdHTTP1.get(
            TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                                     {{QStringLiteral("DOCUMENTO"), QStringLiteral("CCE")},
                                      {QStringLiteral("ChaveNota"), chave},
                                      {QStringLiteral("Impressora"), retornaImpressoraSelecionada()},
                                      {QStringLiteral("ModoImpressao"), QStringLiteral("Impressora")},
                                      {QStringLiteral("quantidade"), QStringLiteral("1")},
                                      {QStringLiteral("Url"), QStringLiteral("0")}})));
    } else if (servidor) {
        lista->setarParametrosCookie();
        // With url 1 and mode PDF the answer is the address of the PDF. It has to pass
        // validaException first, as an error text would otherwise be taken for an address and
        // handed to baixaPdf.
        const QString endereco = lista->IdHTTP1.get(
            TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                                     {{QStringLiteral("DOCUMENTO"), QStringLiteral("CCE")},
                                      {QStringLiteral("ChaveNota"), chave},
                                      {QStringLiteral("url"), QStringLiteral("1")},
                                      {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}}));
        lista->IdHTTP1.validaException(endereco);
        U_NORVA::ImprimeArquivo(lista->IdHTTP1.baixaPdf(endereco, chave, platform::files::PastaTrabalho()));
    } else {
        // The component's list of the same note: its newest letter.
        TF_CartaCorrecaoEletronicaComponente* c = F_CartaCorrecaoEletronicaComponente;
        if (!c) throw data::DataError(QStringLiteral("A lista de cartas de correção não está aberta."));
        // A component made for vEmpresa is used and released at the end of this block; the list
        // lends only the XML and the file name.
        auto spd = CriarComponenteNFe(vEmpresa);
        spd->ExportarCCe(c->Q_NFe.FieldByName(QStringLiteral("XML_CCE")).AsString(), c->arquivoPdf());
        U_NORVA::ImprimeArquivo(c->arquivoPdf());
    }
    // Reached only if the chosen route raised no exception.
    ui::application().MessageBox(QStringLiteral("Documento impresso na impressora padrão!"), QStringLiteral("Informação"),
                                 ui::MB_OK | ui::MB_ICONINFORMATION);
}

}  // namespace edoc_control
