/*
 * Prints or previews the companion documents of a list of CT-es: contract, declaration, freight
 * letter and trip fuelling. The CT-es are taken from NORVA.CLAUSULA_IN under key 16, which must be
 * filled before the form is shown. FormShow runs the list query and ticks the kinds it finds;
 * produz then checks every CT-e's situation and works through the rows. Contracts and declarations
 * come from a model stored in the database, whose own queries are created, linked as master and
 * detail, used and destroyed for each row. The other two kinds are handed to callbacks supplied by
 * the opener.
 */
#include "printing/U_eDocImpressaoDocumentos.h"

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/office/DocumentoOffice.h"
#include "platform/report/ReportError.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QGridLayout>

namespace printing {

namespace data = platform::data;
namespace ui = platform::ui;

// Set by FormCreate and cleared by the destructor, so it is null while no form exists.
TF_eDocImpressaoDocumentos* F_eDocImpressaoDocumentos = nullptr;

namespace {

// The current CT-e has a key of its own because produz clears and refills it for every row; doing
// that under 16 would destroy the list the form's query reads.
constexpr int kChaveCTes = 16, kChaveCTeAtual = 17;

// The CT-e's own name for its document: the model's file name with "-" and the CT-e before
// the extension, so that the desktop still knows the file's type.
QString nomeDoDocumento(const QString& nomeArquivo, const QString& idCte)
{
    // Splits at the last dot: "contrato.frete.docx" with CT-e 123 gives "contrato.frete-123.docx",
    // and "contrato" gives "contrato-123". Any folder in the stored name is dropped.
    const QFileInfo info(nomeArquivo.trimmed());
    const QString ext = info.suffix();
    return info.completeBaseName() + QLatin1Char('-') + idCte + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}

}  // namespace

// Builds the four check boxes and the SQL of the document list, without opening it. The callbacks
// in gerenciador are kept for the kinds that have no model.
TF_eDocImpressaoDocumentos::TF_eDocImpressaoDocumentos(QObject* owner, RelatoriosGerenciador gerenciador)
    : TF_Print_Form5(owner, QStringLiteral("F_eDocImpressaoDocumentos")), gerenciador_(std::move(gerenciador))
{
    SetCaption(QStringLiteral("Impressão de Documentos"));
    SetClientSize(420, 150);
    auto* corpo = new ui::Panel(this, QStringLiteral("Panel_Documentos"));
    corpo->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(corpo, ui::Align::Client);
    auto* grade = new QGridLayout(corpo);
    grade->setContentsMargins(16, 12, 16, 12);
    chkCartaFrete = new ui::CheckBox(corpo, QStringLiteral("chkCartaFrete"), QStringLiteral("Carta Frete"));
    chkAbastecimento = new ui::CheckBox(corpo, QStringLiteral("chkAbastecimento"), QStringLiteral("Abastecimento Viagem"));
    chkContrato = new ui::CheckBox(corpo, QStringLiteral("chkContrato"), QStringLiteral("Contrato Prestação Serviço"));
    chkDeclaracao = new ui::CheckBox(corpo, QStringLiteral("chkDeclaracao"), QStringLiteral("Declaração"));
    grade->addWidget(chkContrato, 0, 0);
    grade->addWidget(chkDeclaracao, 0, 1);
    grade->addWidget(chkCartaFrete, 1, 0);
    grade->addWidget(chkAbastecimento, 1, 1);

    // One row per companion of every CT-e under key 16, by CT-e and kind.
    const QString grupo = QStringLiteral(
        "   AND EXISTS (SELECT 1 FROM NORVA.GRUPO_DOCUMENTO_PASTA PA, NORVA.GRUPO_DOCUMENTO G, NORVA.GRUPO_DOCUMENTO_USUARIO GU"
        "                WHERE PA.ID_GRUPO_DOCUMENTO_PASTA = M.ID_GRUPO_DOCUMENTO_PASTA"
        "                  AND G.ID_GRUPO_DOCUMENTO = PA.ID_GRUPO_DOCUMENTO"
        "                  AND GU.ID_GRUPO_DOCUMENTO = G.ID_GRUPO_DOCUMENTO"
        "                  AND GU.USUARIO = TRIM(USER))");
    // The subcontracted carrier is not one of the companies: no own-fleet contract or letter.
    const QString terceiro = QStringLiteral(
        "   AND NOT EXISTS (SELECT 1 FROM NORVA_VEN.ENTIDADE S, NORVA_FIS.EMPRESA E"
        "                    WHERE S.CODIGO_ENTIDADE = C.SUBCONTRATADO_ID_ENTIDADE AND E.CGC = S.CGC_CPF)");
    // Four SELECTs joined by UNION ALL, so they must keep the same nine columns in the same order.
    // CO needs a subcontracted trip and a registered carrier; DE looks up the customer by
    // TOMADOR_PAPEL (3 takes the recipient) and leaves out replaced CT-es; CA needs a freight
    // letter; AB gives one row per fuelling. A null TIPO_CTE counts as 0. The group filter goes
    // only into CO and DE, as it refers to the model alias M, and the carrier filter only into CO
    // and CA.
    QStringList sql;
    sql << "SELECT * FROM ("
        << "SELECT M.ID_MODELO_DOCUMENTO, 'CO' TIPO, M.NOME_ARQUIVO, M.MODELO, M.TIPO TIPO_DOCUMENTO,"
        << "       C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO"
        << "  FROM NORVA_FIS.CTE C, NORVA_VEN.PARAMETROS P, NORVA.MODELO_DOCUMENTO M"
        << " WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 16)"
        << "   AND P.CODIGO_EMPRESA = C.CODIGO_EMPRESA"
        << "   AND M.ID_MODELO_DOCUMENTO = P.ID_MODELO_DOCUMENTO_CONTRATO"
        << "   AND NVL(C.TIPO_CTE,0) IN (0, 3)"
        << "   AND EXISTS (SELECT 1 FROM NORVA_FIS.CTE_VIAGEM_PEDIDO VP, NORVA_FIS.CTE_VIAGEM V"
        << "                WHERE VP.ID_CTE = C.ID_CTE AND V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM AND V.SUBCONTRATACAO = 1)"
        << "   AND EXISTS (SELECT 1 FROM NORVA_VEN.ENTIDADE S, NORVA_VEN.TRANSPORTADORA T"
        << "                WHERE S.CODIGO_ENTIDADE = C.SUBCONTRATADO_ID_ENTIDADE AND T.ID_ENTIDADE = S.ID_ENTIDADE)"
        << grupo << terceiro
        << "UNION ALL"
        << "SELECT M.ID_MODELO_DOCUMENTO, 'DE' TIPO, M.NOME_ARQUIVO, M.MODELO, M.TIPO TIPO_DOCUMENTO,"
        << "       C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO"
        << "  FROM NORVA_FIS.CTE C, NORVA_VEN.DOCUMENTOS_TRANSPORTADORA D, NORVA.MODELO_DOCUMENTO M"
        << " WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 16)"
        << "   AND D.CODIGO_EMPRESA = C.CODIGO_EMPRESA"
        << "   AND D.ID_ENTIDADE = DECODE(C.TOMADOR_PAPEL, 0, C.REMETENTE_ID_ENTIDADE, 1, C.EXPEDIDOR_ID_ENTIDADE,"
        << "                              2, C.RECEBEDOR_ID_ENTIDADE, 3, C.DESTINATARIO_ID_ENTIDADE, 4, C.TOMADOR_ID_ENTIDADE)"
        << "   AND M.ID_MODELO_DOCUMENTO = D.ID_MODELO_DOCUMENTO"
        << "   AND NVL(C.TIPO_CTE,0) IN (0, 3)"
        << "   AND NOT EXISTS (SELECT 1 FROM NORVA_FIS.CTE X WHERE X.ID_CTE_SUBSTITUIDO = C.ID_CTE)"
        << grupo
        << "UNION ALL"
        << "SELECT 0 ID_MODELO_DOCUMENTO, 'CA' TIPO, NULL NOME_ARQUIVO, NULL MODELO, NULL TIPO_DOCUMENTO,"
        << "       C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO"
        << "  FROM NORVA_FIS.CTE C"
        << " WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 16)"
        << "   AND EXISTS (SELECT 1 FROM NORVA_FIS.CTE_CARTA_FRETE CF WHERE CF.ID_CTE = C.ID_CTE)"
        << "   AND NVL(C.TIPO_CTE,0) IN (0, 3)"
        << terceiro
        << "UNION ALL"
        << "SELECT 0 ID_MODELO_DOCUMENTO, 'AB' TIPO, NULL NOME_ARQUIVO, NULL MODELO, NULL TIPO_DOCUMENTO,"
        << "       C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO"
        << "  FROM NORVA_FIS.CTE C, NORVA_FIS.CTE_VIAGEM_PEDIDO VP, NORVA_FIS.CTE_VIAGEM_ABASTECIMENTO A"
        << " WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 16)"
        << "   AND VP.ID_CTE = C.ID_CTE"
        << "   AND A.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM"
        << ") ORDER BY ID_CTE, TIPO";
    // The line feed also separates the pieces: several end without a space, and joined directly
    // their words would run together.
    ppQ_Reports.SQL.SetText(sql.join(QLatin1Char('\n')));
}

TF_eDocImpressaoDocumentos::~TF_eDocImpressaoDocumentos()
{
    // Another form may have taken over the pointer since, so it is cleared only when it still
    // points to this one.
    if (F_eDocImpressaoDocumentos == this) F_eDocImpressaoDocumentos = nullptr;
}

void TF_eDocImpressaoDocumentos::FormCreate(QObject* Sender)
{
    TF_Print_Form5::FormCreate(Sender);
    F_eDocImpressaoDocumentos = this;
}

// Offers just the kinds the list contains. Every box starts disabled and unticked, and each row
// then enables and ticks the box of its kind, so a list with CO and AB rows leaves the declaration
// and the freight letter unavailable.
void TF_eDocImpressaoDocumentos::FormShow(QObject* Sender)
{
    TF_Print_Form5::FormShow(Sender);
    // Closed first so that Open runs the query again and sees what key 16 holds now.
    ppQ_Reports.Close();
    ppQ_Reports.Open();
    for (ui::CheckBox* c : {chkContrato, chkDeclaracao, chkCartaFrete, chkAbastecimento}) {
        c->setEnabled(false);
        c->SetChecked(false);
    }
    for (ppQ_Reports.First(); !ppQ_Reports.Eof(); ppQ_Reports.Next()) {
        const QString tipo = ppQ_Reports.FieldByName(QStringLiteral("TIPO")).AsString();
        ui::CheckBox* c = tipo == QLatin1String("CO")   ? chkContrato
                          : tipo == QLatin1String("DE") ? chkDeclaracao
                          : tipo == QLatin1String("CA") ? chkCartaFrete
                          : tipo == QLatin1String("AB") ? chkAbastecimento
                                                        : nullptr;
        // A kind without a check box is passed over.
        if (!c) continue;
        c->setEnabled(true);
        c->SetChecked(true);
    }
    ppQ_Reports.First();
}

// Passes Sender on unchanged, since B_VisualizaClick tells printing from previewing by comparing
// it with B_Imprime.
void TF_eDocImpressaoDocumentos::B_ImprimeClick(QObject* Sender) { B_VisualizaClick(Sender); }

void TF_eDocImpressaoDocumentos::B_VisualizaClick(QObject* Sender) { produz(Sender == B_Imprime); }

// Produces the ticked kinds, on the printer when imprimir is true and on screen otherwise. All
// tests come before the first document, so a refusal leaves nothing half printed.
void TF_eDocImpressaoDocumentos::produz(bool imprimir)
{
    if (!chkContrato->Checked() && !chkDeclaracao->Checked() && !chkCartaFrete->Checked() && !chkAbastecimento->Checked()) {
        ui::MessageDlg(QStringLiteral("É Necessário Informar um Tipo de Documento!"), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    if (!ppQ_Reports.Active()) ppQ_Reports.Open();
    // A CT-e in a contingency mode passes whatever its situation.
    for (ppQ_Reports.First(); !ppQ_Reports.Eof(); ppQ_Reports.Next())
        if (ppQ_Reports.FieldByName(QStringLiteral("SITUACAO")).AsString().trimmed() != QLatin1String("A") &&
            ppQ_Reports.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger() == 1) {
            // One refused CT-e stops the whole run, and rows of unticked kinds are tested too.
            // With FORMA_EMISSAO 1, situation "A" passes and any other ends here; with
            // FORMA_EMISSAO 5 the situation does not matter.
            ui::MessageDlg(QStringLiteral("O CT-e ") + ppQ_Reports.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString() +
                               QStringLiteral(" Não esta com situação Autorizada! Por favor Verifique."),
                           ui::MsgDlgType::Warning, ui::mbOK);
            return;
        }
    // Holds the files of the last run alone; documentoDoModelo appends to it.
    Documentos.clear();
    if (chkContrato->Checked() || chkDeclaracao->Checked()) {
        // Counts the rows handed to documentoDoModelo, including those whose model turns out to be
        // invalid.
        cont = 0;
        for (ppQ_Reports.First(); !ppQ_Reports.Eof(); ppQ_Reports.Next()) {
            const QString tipo = ppQ_Reports.FieldByName(QStringLiteral("TIPO")).AsString();
            if (!((tipo == QLatin1String("CO") && chkContrato->Checked()) || (tipo == QLatin1String("DE") && chkDeclaracao->Checked())))
                continue;
            try {
                // Cleared before each insert so that key 17 holds one CT-e at a time. This is how
                // the model's queries can find the current CT-e, as no parameter for it is set on
                // them.
                U_NORVA::LimpaClausulaIn(kChaveCTeAtual);
                U_NORVA::InsereClausulaIn(kChaveCTeAtual, ppQ_Reports.FieldByName(QStringLiteral("ID_CTE")).AsFloat());
            } catch (const data::DataError&) {
                ui::application().MessageBox(QStringLiteral("Problemas ao buscar o modelo. Verifique o cadastro de modelos!"),
                                             QStringLiteral(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONERROR);
                // A database error here skips this row and the loop goes on with the next.
                continue;
            }
            ++cont;
            const double id = ppQ_Reports.FieldByName(QStringLiteral("ID_MODELO_DOCUMENTO")).AsFloat();
            documentoDoModelo(imprimir);
            // Runs after the document has been printed, shown or written, because the report works
            // on the query objects this destroys.
            RemoveFontesDados(id);
        }
    }
    // Called once for the whole run and not once per row. A callback that is not set leaves its
    // kind out.
    if (chkCartaFrete->Checked() && gerenciador_.imprimeCartaFrete) gerenciador_.imprimeCartaFrete(imprimir);
    if (chkAbastecimento->Checked() && gerenciador_.previewAbastecimentoViagem) gerenciador_.previewAbastecimentoViagem(imprimir);
    ui::application().MessageBox(QStringLiteral("Processo Concluído!"), QStringLiteral(".:: Aviso ::."), ui::MB_OK | ui::MB_ICONINFORMATION);
}

// Produces the document of the current row from its stored model. Type "R" is a report laid out
// over all the model's queries; any other type is an office document that is filled in and written
// to files. An invalid model is reported to the user and ends this row alone.
void TF_eDocImpressaoDocumentos::documentoDoModelo(bool imprimir)
{
    const double id = ppQ_Reports.FieldByName(QStringLiteral("ID_MODELO_DOCUMENTO")).AsFloat();
    const QByteArray modelo = ppQ_Reports.FieldByName(QStringLiteral("MODELO")).AsBytes();
    // Sources may remain from a row that ended in an exception, before produz reached its own
    // removal.
    RemoveFontesDados(id);
    CriaFontesDados(id);
    if (ppQ_Reports.FieldByName(QStringLiteral("TIPO_DOCUMENTO")).AsString().trimmed() == QLatin1String("R")) {
        std::map<QString, data::DataSet*> consultas;
        for (Fonte& f : fontes_) {
            // CriaFontesDados lists masters ahead of the details linked to them, so a master is
            // already open when its detail opens and takes parameters from it.
            f.consulta->Open();
            // The map borrows the queries; fontes_ keeps owning them, so they must outlive the
            // report r.
            consultas[f.nome] = f.consulta.get();
        }
        std::unique_ptr<platform::report::Report> r;
        try {
            r = modelos::montaRelatorio(modelo, consultas);
        } catch (const platform::report::ReportError& e) {
            modelos::avisaModeloInvalido(QString::fromUtf8(e.what()));
            return;
        }
        if (imprimir) {
            r->Device = platform::report::Report::DeviceType::Printer;
            r->ShowPrintDialog = true;
            r->Print(this);
        } else {
            Preview(this, *r);
        }
        return;
    }
    // Holds just the queries without a master. Details are not opened here, and stay reachable
    // through the data source that links them to their master.
    std::vector<data::DataSet*> topo;
    for (Fonte& f : fontes_)
        if (f.mestre.isEmpty()) {
            // Closing first makes Open read again with the CT-e now under key 17.
            f.consulta->Close();
            f.consulta->Open();
            topo.push_back(f.consulta.get());
        }
    QStringList arquivos;
    try {
        // The model is filled in before anything is written, and one model may give several files.
        // The CT-e in the name keeps two CT-es with the same model from sharing a file name.
        arquivos = modelos::gravaDocumentos(nomeDoDocumento(ppQ_Reports.FieldByName(QStringLiteral("NOME_ARQUIVO")).AsString(),
                                                            ppQ_Reports.FieldByName(QStringLiteral("ID_CTE")).AsString()),
                                            modelos::preencheModelo(modelo, topo));
    } catch (const platform::office::EDocumentoOffice& e) {
        modelos::avisaModeloInvalido(QString::fromUtf8(e.what()));
        return;
    }
    if (imprimir) modelos::imprimeDocumentos(arquivos);
    else
        for (const QString& a : arquivos) modelos::Saida::abre(a);
    // Reached only when the files were written, so a model that failed leaves no name in the list.
    Documentos << arquivos;
}

// Creates one query per SQL text stored for the model and links each detail to its master. The
// queries are left closed; documentoDoModelo opens them.
void TF_eDocImpressaoDocumentos::CriaFontesDados(double ID)
{
    data::Query consultas(QStringLiteral("Data_Base"));
    consultas.SQL.Add("SELECT /*PRG #7730*/ Q.ID_MODELO_DOCUMENTO_QUERY,");
    consultas.SQL.Add("       Q.NOME,");
    consultas.SQL.Add("       Q.COMANDO_SQL,");
    consultas.SQL.Add("       QM.NOME NOME_MASTER");
    consultas.SQL.Add("  FROM NORVA.MODELO_DOCUMENTO_QUERY Q,");
    consultas.SQL.Add("       NORVA.MODELO_DOCUMENTO_QUERY QM");
    consultas.SQL.Add(" WHERE Q.ID_MODELO_DOCUMENTO = :1");
    consultas.SQL.Add("   AND NVL(Q.PESQUISA,0) = 0");
    // The outer join keeps queries without a master; their NOME_MASTER is null, which leaves
    // f.mestre empty.
    consultas.SQL.Add("   AND QM.ID_MODELO_DOCUMENTO_QUERY(+) = Q.ID_QUERY_MASTER");
    // Queries without a master sort first, as 0, and details follow by their master's id. The
    // search below depends on this order, because it looks only at sources already added.
    consultas.SQL.Add(" ORDER BY NVL(Q.ID_QUERY_MASTER,0)");
    consultas.ParamByName(QStringLiteral("1")).SetAsFloat(ID);
    consultas.Open();
    for (consultas.First(); !consultas.Eof(); consultas.Next()) {
        Fonte f;
        f.nome = consultas.FieldByName(QStringLiteral("NOME")).AsString();
        f.mestre = consultas.FieldByName(QStringLiteral("NOME_MASTER")).AsString();
        const QString sql = consultas.FieldByName(QStringLiteral("COMANDO_SQL")).AsString();
        // Comes before the query object is created, so a text that makes it raise an error is
        // never opened.
        modelos::exigeConsulta(sql, f.nome);
        f.consulta = std::make_unique<data::Query>(QStringLiteral("Data_Base"));
        f.consulta->SQL.SetText(sql);
        // A detail takes its parameters from its master's fields; a master listed after it is not found.
        for (Fonte& m : fontes_)
            if (!f.mestre.isEmpty() && m.nome.compare(f.mestre, Qt::CaseInsensitive) == 0) {
                // Created with the first detail and shared by the later ones of the same master.
                if (!m.fonte) m.fonte = std::make_unique<data::DataSource>(m.consulta.get());
                f.consulta->SetDataSource(m.fonte.get());
            }
        // The vector may move its elements as it grows, but queries and data sources are separate
        // heap objects, so the pointers already handed to details stay valid.
        fontes_.push_back(std::move(f));
    }
}

// Destroys all sources whatever id is passed. Going from the back matters because details stand
// after the master whose data source they point to.
void TF_eDocImpressaoDocumentos::RemoveFontesDados(double)
{
    // Details before their masters.
    while (!fontes_.empty()) fontes_.pop_back();
}

}  // namespace printing
