// What both managers do alike with CT-e: the CT-e and trip entries' page and list, the CT-e
// side's mode at the document-manager server (read through the one client of the server), the
// order the CT-e grids show, the checks of a selection and of a CT-e's tags, and the CT-e's
// emission form.

#include "U_eDoc_Gerenciador.h"

#include "platform/data/Errors.h"
#include "platform/fiscal/ChaveAcesso.h"
#include "platform/ui/Dialogs.h"

#include "framework/C_EntryGrid2.h"
#include "framework/U_NORVA.h"

#include <QRegularExpression>

#include <set>

namespace edoc_manager {

namespace {

// The CT-e's contingency forms: EPEC 4, FS-DA 5, SVC-RS 7, SVC-SP 8 (NFF 3 is no contingency).
bool formaDeContingenciaCTe(int codigo) { return codigo == 4 || codigo == 5 || codigo == 7 || codigo == 8; }

void aviso(const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); }

// Splits the text on line feeds, so a statement kept as one multi-line string reaches the query as
// one SQL entry per line.
void sql(data::Query& q, const QString& texto)
{
    for (const QString& linha : texto.split(QLatin1Char('\n'))) q.SQL.Add(linha);
}

// The page of a CT-e entry alone, its buttons and its list; the company of the first CT-e's
// parameters and contingency reasons. False after the warning when the list is empty.
bool abrirListaCTe(TF_eDoc_Gerenciador& f, ui::TabSheet* aba, data::Query& lista, const QString& vazio)
{
    // Both CT-e entries share this routine, so every listed page but the requested one is hidden.
    // The requested page is shown and activated afterwards, whatever state an earlier entry left
    // it in.
    for (ui::TabSheet* t : {f.TabSheetMDFe, f.TabSheetNFSe, f.TabSheetOrdemCompra, f.TabSheetRomaneio, f.TabSheetNFe, f.TabSheetCTe,
                            f.TabSheetViagem, f.TabSheetDFe})
        if (t != aba) t->SetTabVisible(false);
    aba->SetTabVisible(true);
    f.PageControl1->SetActivePage(aba);
    for (QWidget* w : std::initializer_list<QWidget*>{f.btnExportaRomaneioExcel, f.BtnCertificados, f.btnTermoCompromisso,
                                                      f.btnComprovante})
        w->hide();
    f.btnDocumentos->show();
    f.LblDanfeDacte->setText(QStringLiteral("DACTE"));

    // Closing first makes the list run its query again even when it was open already. On an empty
    // result the function stops here: the page has been switched, but no company parameters or
    // contingency reasons were loaded, so a caller must not go on after false.
    lista.Close();
    lista.Open();
    if (lista.IsEmpty()) {
        ui::MessageDlg(vazio, ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    lista.First();
    // The first row decides the company for the whole list. The order matters: the contingency
    // reasons on the next line are read out of Q_Parametros, which has to hold this company's row
    // by then.
    f.abrirParametrosEmpresa(lista.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    f.carregarMotivosContingencia(f.Q_Parametros.FieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).AsString());
    return true;
}

}  // namespace

// Asks the document server for its CT-e settings and reduces them to NORMAL or CONTINGENCIA. It is
// not a pure query: when the server reports FSDA it also sets the environment label, moves the
// mode combo to index 1 and shows the reason box. In the normal case none of these controls is
// touched, so whatever they showed before stays.
QString TF_eDoc_Gerenciador::retornaModoCTe()
{
    const QString r = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/cte/modo?getconfig"));
    IdHTTP1.validaException(r);
    if (!r.toUpper().contains(QLatin1String("MODOOPERACAO=FSDA"))) return QStringLiteral("NORMAL");
    // The separators become blanks so that the reply reads as plain NAME=value pieces. "AMBIENTE="
    // is 9 characters long, so the character at a + 9 is the value: AMBIENTE=2 gives Homologação,
    // while another value or a missing entry gives Produção.
    QString limpo = U_NORVA::SubstituiTexto(r.toUpper(), QStringLiteral("|"), QStringLiteral(" "));
    limpo = U_NORVA::SubstituiTexto(limpo, QStringLiteral("#$"), QStringLiteral(" "));
    const qsizetype a = limpo.indexOf(QLatin1String("AMBIENTE="));
    lblAmbiente->setText(a >= 0 && limpo.mid(a + 9, 1) == QLatin1String("2") ? QStringLiteral("Homologação")
                                                                            : QStringLiteral("Produção"));
    comboModo->SetItemIndex(1);
    GroupBoxMotivoContingencia->setVisible(true);
    return QStringLiteral("CONTINGENCIA");
}


bool TF_eDoc_Gerenciador::abrirEntradaCTe()
{
    return abrirListaCTe(*this, TabSheetCTe, Q_Cte, QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
}

bool TF_eDoc_Gerenciador::abrirEntradaViagem()
{
    // The panel is shown before the list is opened, so it stays visible even when the list turns
    // out empty and the entry returns false.
    Panel4->show();
    return abrirListaCTe(*this, TabSheetViagem, Q_Viagem, QStringLiteral("Nenhum documento eletrônico a ser gerenciado"));
}

std::vector<double> TF_eDoc_Gerenciador::numerosNaGradeCTe()
{
    // Any active page other than the trip page falls back to the grid of the single CT-e.
    ui::GridTableView& grade = PageControl1->ActivePage() == TabSheetViagem ? *cxGridDBTViagem : *cxGridDBTCTeAvulso;
    const ui::GridExport linhas = grade.ExportData();
    std::vector<double> numeros;
    // The numbers come from the grid's export rather than from the dataset, so they follow the
    // rows as the grid gives them. The column is found by its field name, ignoring case, because
    // its index depends on the grid's layout. A cell that is not a number is skipped, so the
    // result can be shorter than the grid, and it is empty when no such column exists.
    for (std::size_t i = 0; i < linhas.Columns.size(); ++i) {
        if (linhas.Columns[i].FieldName.compare(QLatin1String("NUMERO_DOCUMENTO"), Qt::CaseInsensitive) != 0) continue;
        for (const QStringList& linha : linhas.Rows) {
            bool ok = false;
            const double n = linha.value(int(i)).toDouble(&ok);
            if (ok) numeros.push_back(n);
        }
        break;
    }
    return numeros;
}

void TF_eDoc_Gerenciador::ordenarGradeCTe(ui::GridTableView& grade, const ui::GridColumn& coluna)
{
    // The grid is only known through its model, so the cast finds out whether a query stands
    // behind it. Without one, or with the query closed, there is nothing to sort and the call does
    // nothing.
    auto* lista = dynamic_cast<data::Query*>(grade.Table().Model().DataSet());
    if (!lista || !lista->Active()) return;
    // Sorting reads the list again: the user's ticks are put back on the same CT-e.
    lista->CheckBrowseMode();
    // Ticks are remembered by ID_CTE and not by row position, since the sort changes the
    // positions.
    std::set<int> marcados;
    for (lista->First(); !lista->Eof(); lista->Next())
        if (lista->FieldByName(QStringLiteral("SEL")).AsInteger() == 1)
            marcados.insert(lista->FieldByName(QStringLiteral("ID_CTE")).AsInteger());
    framework::OrdenaGridPorColuna(grade.Table(), coluna);
    // The list may be closed after the sort, and then there are no rows to put the ticks back on.
    if (!lista->Active()) return;
    // The destructor enables the controls again on every way out, including an exception from Edit
    // or Post below. Without it a failed Post would leave the grid frozen.
    struct Controles {
        data::Query& q;
        ~Controles() { q.EnableControls(); }
    } controles{*lista};
    lista->DisableControls();
    for (lista->First(); !lista->Eof(); lista->Next()) {
        const int sel = marcados.count(lista->FieldByName(QStringLiteral("ID_CTE")).AsInteger()) ? 1 : 0;
        // Rows that already carry the right value are left alone, which spares an Edit and a Post
        // for each. The comparison works both ways: a row read again as ticked but absent from the
        // set is unticked. With CT-e 10 and 12 remembered, 12 coming back as 0 is set to 1, and 11
        // coming back as 0 is skipped.
        if (lista->FieldByName(QStringLiteral("SEL")).AsInteger() == sel) continue;
        lista->Edit();
        lista->FieldByName(QStringLiteral("SEL")).SetAsInteger(sel);
        lista->Post();
    }
    // The loop ends past the last row, so the cursor is put on the first one; the row that was
    // current before the sort is not restored.
    lista->First();
}

// Runs all its checks even after one has failed, so the user sees every warning in one go and ok
// only ever turns from true to false. "E" means sending; any other operation is treated as
// resolving. The queries do not look at the grid: the ids of the selection must already be in
// NORVA.CLAUSULA_IN under CHAVE 1 when this is called.
bool TF_eDoc_Gerenciador::verificaSelecaoCTe(const QString& operacao, const TFormaEmissao& modo)
{
    const bool envio = operacao == QLatin1String("E");
    bool ok = true;
    if (!Q_CTeSelecionado.Active() || Q_CTeSelecionado.IsEmpty()) {
        aviso(QStringLiteral("Atenção! Selecione um CTe para prosseguir! "));
        ok = false;
    }

    // The query looks for offenders, so an empty result is the good case. The first half finds
    // CT-e in another situation than the one required, with NVL making a null situation count as
    // different; the second finds CT-e not closed, which blocks resolving as well as sending. A
    // CT-e failing both comes back twice, which does no harm because only emptiness is tested.
    data::Query q(QStringLiteral("data_base"));
    q.SQL.Add("SELECT C.ID_CTE FROM NORVA_FIS.CTE C");
    q.SQL.Add(" WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    q.SQL.Add("   AND NVL(C.SITUACAO, ' ') <> :situacao");
    q.SQL.Add("UNION ALL");
    q.SQL.Add("SELECT C.ID_CTE FROM NORVA_FIS.CTE C");
    q.SQL.Add(" WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    q.SQL.Add("   AND NVL(C.FECHADO, 0) = 0");
    // Sending requires situation D and resolving requires P, so a selection mixing the two is
    // refused for either operation.
    q.ParamByName(QStringLiteral("situacao")).SetAsString(envio ? QStringLiteral("D") : QStringLiteral("P"));
    q.Open();
    if (!q.IsEmpty()) {
        aviso(envio ? QStringLiteral("Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão "
                                     "resolver caso tenha CTe em Processamento.")
                    : QStringLiteral("Atenção! Somente é permitido resolver CTe em Processamento!\rUtilize o botão enviar "
                                     "caso tenha CTe em Digitação."));
        ok = false;
    }

    // Opened on a shipping manifest with a trip: the NF-e of each CT-e's trip order must be
    // authorised before the CT-e goes.
    if (v_sequencial_romaneio_viagem > 0) {
        // The subquery goes from the CT-e through its trip orders to the outgoing notes and takes
        // the lowest note id. Because it is an inner join, a CT-e whose orders have no outgoing
        // note yields no row and is not reported here.
        data::Query n(QStringLiteral("data_base"));
        n.SQL.Add("SELECT C.NUMERO_DOCUMENTO CTE, N.NUMERO_DOCUMENTO NFE, N.SITUACAO");
        n.SQL.Add("  FROM NORVA_FIS.CTE C");
        n.SQL.Add("  JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = (");
        n.SQL.Add("       SELECT MIN(NS.ID_NOTA_FISCAL) FROM NORVA_FIS.CTE_VIAGEM_PEDIDO VP");
        n.SQL.Add("         JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = VP.ID_PEDIDO");
        n.SQL.Add("        WHERE VP.ID_CTE = C.ID_CTE)");
        n.SQL.Add(" WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
        n.SQL.Add(" ORDER BY C.NUMERO_DOCUMENTO");
        n.Open();
        QStringList pendentes;
        for (n.First(); !n.Eof(); n.Next())
            if (n.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("A"))
                pendentes << QStringLiteral("CTe ") + n.FieldByName(QStringLiteral("CTE")).AsString() + QStringLiteral(" - NFe ") +
                                 n.FieldByName(QStringLiteral("NFE")).AsString();
        // Only sending is held back by unauthorised notes; when resolving, the list is built but
        // has no effect.
        if (envio && !pendentes.isEmpty()) {
            aviso(QStringLiteral("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\rVerifique: \r") +
                  pendentes.join(QLatin1Char(',')));
            ok = false;
        }
    }

    if (envio) {
        // The reason is demanded here because gravarFormaEmissaoCTe later stores it without
        // checking it. With form 5 a blank reason stops the send; with form 1 it is not asked for.
        if (formaDeContingenciaCTe(modo.codigo) && obterMotivoContingencia().trimmed().isEmpty()) {
            aviso(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
            ok = false;
        }
    }
    return ok;
}

bool TF_eDoc_Gerenciador::validaUF(const QString& uf)
{
    // An empty code passes: this only judges a code that was filled in, and does not make the
    // field mandatory.
    if (uf.isEmpty()) return true;
    static const QString ufs = QStringLiteral("SPMGRJRSSCPRESDFMTMSGOTOBASEALPBPEMARNCEPIPAAMAPFNACRRRO");
    // The codes lie side by side, two letters each, so a real one begins at an even index. "MG" is
    // found at 2 and accepted; "PM" is found at 1, across the end of SP and the start of MG, and
    // refused. A code added to the string must keep the pairs aligned.
    const qsizetype at = ufs.indexOf(uf.toUpper());
    // Counted from 1, a code starts at an odd position.
    return at >= 0 && at % 2 == 0;
}

bool TF_eDoc_Gerenciador::validarTagsCTe(int id_cte, const QString& chave)
{
    bool ok = true;
    const QString erro = QStringLiteral("ERRO TAG CTe ") + chave;
    // The first problem writes an empty line to the log to set the group apart, which works
    // because ok is still true at that moment. Each call then clears ok, so an error logged
    // through this lambda also fails the validation.
    const auto vermelho = [&](const QString& texto) {
        if (ok) exibirLog(QString(), ui::clRed);
        ok = false;
        exibirLog(erro + texto, ui::clRed);
    };

    data::Query veiculos(QStringLiteral("Data_Base"));
    sql(veiculos, textoTagsCTeVeiculos());
    veiculos.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
    veiculos.Open();
    if (veiculos.IsEmpty())
        exibirLog(QStringLiteral("ERRO CTE: ") + chave + QStringLiteral(". É necessário informar um veículo."), ui::clBlack);
    // Every vehicle is checked and every fault logged, with the plate naming the vehicle. The
    // capacity is measured as text: 999999 passes, 1000000 has seven characters and is reported.
    for (veiculos.First(); !veiculos.Eof(); veiculos.Next()) {
        const QString placa = veiculos.FieldByName(QStringLiteral("placa_334")).AsString();
        if (veiculos.FieldByName(QStringLiteral("capKG_336")).AsString().size() > 6)
            vermelho(QStringLiteral(".O campo Capacidade (KG) do Veículo ") + placa + QStringLiteral(" ultrapassou 6 caracteres."));
        if (!validaUF(veiculos.FieldByName(QStringLiteral("uf_342")).AsString()))
            vermelho(QStringLiteral(".O campo UF Placa do Veículo ") + placa + QStringLiteral(" está incorreto."));
        if (!validaUF(veiculos.FieldByName(QStringLiteral("UF_349")).AsString()))
            vermelho(QStringLiteral(".O campo UF do Proprietário do Veículo ") + placa + QStringLiteral(" está incorreto."));
    }

    data::Query tags(QStringLiteral("Data_Base"));
    sql(tags, textoTagsCTe());
    tags.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
    tags.ParamByName(QStringLiteral("hashCSRT")).SetAsString(QString());
    tags.Open();
    // Without a tag row there is nothing more to check, and the outcome of the vehicle checks
    // stands.
    if (tags.IsEmpty()) return ok;
    const QString versao = tags.FieldByName(QStringLiteral("versao_2")).AsString().trimmed();
    if (!aceitaLeiauteCTe(versao))
        vermelho(QStringLiteral(".O CT-e está no leiaute ") + versao +
                 QStringLiteral("; a SEFAZ recebe somente o leiaute 4.00. Altere a versão do CT-e para prosseguir."));
    const QString base = QStringLiteral(".O campo Base de Cálculo ICMS deverá ser preenchido.");
    const QString aliquota = QStringLiteral(".O campo Alíquota ICMS deverá ser preenchido.");
    const QString valor = QStringLiteral(".O campo Valor Imposto ICMS deverá ser preenchido.");
    // The two tests differ on purpose of use: vazio looks for empty text in a value that must be
    // filled, while presente looks for a non-null tax code and so decides whether a group applies
    // at all.
    const auto vazio = [&](const char* campo) { return tags.FieldByName(QString::fromLatin1(campo)).AsString().isEmpty(); };
    const auto presente = [&](const char* campo) { return !tags.FieldByName(QString::fromLatin1(campo)).IsNull(); };
    const auto exige = [&](const char* campo, const QString& texto) {
        if (vazio(campo)) vermelho(texto);
    };
    // Each group of ICMS columns is checked only when its own cst column is present, so the values
    // of groups that do not apply may stay empty.
    if (presente("cst_609")) {
        exige("vBC_610", base);
        exige("pICMS_611", aliquota);
        exige("vICMS_612", valor);
    }
    if (presente("cst_613")) {
        // The reduction is compared as text, so a value of exactly 0.00 counts as not filled in,
        // just like an empty one.
        if (vazio("pRedBC_614") || tags.FieldByName(QStringLiteral("pRedBC_614")).AsString() == QLatin1String("0.00"))
            vermelho(QStringLiteral(".O campo Alíquota Redução ICMS deverá ser preenchido."));
        exige("vBC_615", base);
        exige("pICMS_616", aliquota);
        exige("vICMS_617", valor);
    }
    if (presente("cst_619")) {
        exige("vBCSTRet_620", base);
        exige("vICMSSTRet_621", valor);
        exige("pICMSSTRet_622", aliquota);
    }
    return ok;
}

// Stores the emission form together with what depends on it: the access key and the contingency's
// moment and reason. All of it goes in a single update, so the row never holds the new form with
// the old key.
void TF_eDoc_Gerenciador::gravarFormaEmissaoCTe(int id_cte, const TFormaEmissao& modo)
{
    // Every contingency form carries its moment and reason (dhCont, xJust), the authority's rule.
    const bool contingencia = formaDeContingenciaCTe(modo.codigo);
    // The prefix ends in a blank rather than a line break.
    try {
        // The key carries the emission form: another form is another key, with a numeric code
        // drawn anew and its check digit.
        data::Query atual(QStringLiteral("Data_Base"));
        atual.SQL.Add("SELECT CHAVE_ACESSO FROM NORVA_FIS.CTE WHERE ID_CTE = :id_cte");
        atual.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
        atual.Open();
        const QString atualChave = atual.IsEmpty() ? QString() : atual.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed();
        QString chave;
        static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
        // Index 34 is the key's 35th digit, the emission form. A new key is made only when the
        // stored one is 44 digits and that digit differs: a key with 1 there and form 5 gets a new
        // key, while form 1 leaves chave empty. Skipping the equal case matters, since redrawing
        // the numeric code would change the key for no reason.
        if (modo.codigo > 0 && digitos.match(atualChave).hasMatch() && atualChave.mid(34, 1) != QString::number(modo.codigo))
            chave = platform::fiscal::ChaveEmOutraForma(atualChave, modo.codigo);
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add(" begin");
        q.SQL.Add(" update norva_fis.cte ");
        q.SQL.Add("    set forma_emissao = :forma_emissao ");
        // A null :chave keeps the stored key, which covers both a form that did not change and a
        // stored key that is not 44 digits.
        q.SQL.Add("       ,chave_acesso = NVL(:chave, chave_acesso) ");
        // The date is the database's own clock, written into the statement rather than bound.
        // Going back to a form outside contingency clears both the date and the reason, so no
        // trace of an earlier contingency stays on the row.
        q.SQL.Add(contingencia ? "       ,contingencia_data = SYSDATE " : "       ,contingencia_data = NULL ");
        q.SQL.Add("       ,contingencia_justificativa = :justificativa ");
        q.SQL.Add("  where id_cte = :id_cte; ");
        q.SQL.Add(" commit;");
        q.SQL.Add(" end;");
        q.ParamByName(QStringLiteral("forma_emissao")).SetAsInteger(modo.codigo);
        data::Param& j = q.ParamByName(QStringLiteral("justificativa"));
        if (contingencia) j.SetAsString(obterMotivoContingencia().trimmed());
        else j.Clear();
        data::Param& c = q.ParamByName(QStringLiteral("chave"));
        if (chave.isEmpty()) c.Clear();
        else c.SetAsString(chave);
        q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
        q.ExecSQL();
    } catch (const data::Abort&) {
        // An abandoned action must pass unchanged; caught by the handler below, it would turn into
        // an error message for the user.
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Problemas ao setar a forma de Emissão do CTe! ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace edoc_manager
