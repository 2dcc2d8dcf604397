// Opening the invoice detail: what it loads, which tabs and panels the invoice's origin,
// category and country call for, the tab change, and the checks on closing.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "invoices/U_NotasEntrada.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/StoredProc.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include "platform/data/Field.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
using U_NORVA::BuscaValor;
using U_NORVA::HabilitaControles;
using U_NORVA::RetornaConfiguracao;

namespace {

// Country code, compared with CODIGO_PAIS_EMPRESA in FormShow. A match titles the taxes IVA, shows
// PnlControleTimbrado and disables the tax change commands.
constexpr double kPaisIva = 5860;

// A setting that is null reads as 0, so the callers' comparisons with 1 treat it as switched off.
// Where null itself has a meaning, RetornaConfiguracao must be called directly, as FormShow does
// for Data_Sistema_Custo_NE.
int configuracao(const char* coluna)
{
    const QVariant v = RetornaConfiguracao(QString::fromLatin1(coluna));
    return v.isNull() ? 0 : v.toInt();
}

void corHabilita(QWidget* w, bool habilita, ui::Color cor)
{
    w->setEnabled(habilita);
    ui::setColor(w, cor);
}

}  // namespace

// Sets just the one parameter that carries the invoice key. A query with further parameters, such
// as frete or codigo_pais, must receive them before this call, because it opens the query at once.
void TF_NotasEntradaDetalhe::ReabreNota(data::Query& Q, const QString& Parametro)
{
    Q.Close();
    Q.ParamByName(Parametro).SetAsFloat(Nota().FieldByName(QStringLiteral("sequencial_nota_entrada")).AsFloat());
    Q.Open();
}

// The order matters throughout. Parameters and the opening category are read first, then the
// detail queries are loaded, then the tabs get a first choice from the invoice's origin.
// MostraFolders narrows that choice by category, and the later steps read the resulting tab
// visibility.
void TF_NotasEntradaDetalhe::FormShow(QObject* Sender)
{
    data::Query& nota = Nota();
    DS_Nota_Entrada.SetDataSet(&nota);
    const QString origem = nota.FieldByName(QStringLiteral("ORIGEM")).AsString();
    // A return is recognised by DESC_ORIGEM and not by the ORIGEM letter, so both fields are
    // needed to choose the tabs and panels below.
    const bool devolucao = nota.FieldByName(QStringLiteral("DESC_ORIGEM")).AsString() == QLatin1String("DEVOLUCAO");
    const bool gado = origem == QLatin1String("F") || origem == QLatin1String("E");

    dif_mercadoria = 0;
    ExibeChaveAcesso();
    corHabilita(DBEdit48, false, ui::clMenu);
    PageControl1->SetActivePage(TabSheet1);
    FirstTabField = DBEdit28;
    TF_DetailGrid2::FormShow(Sender);

    // Must be open before MostraFolders runs, which takes versao_xml_nfe from it to load the
    // freight modalities.
    Q_Parametros.Close();
    Q_Parametros.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(nota.FieldByName(QStringLiteral("Codigo_Empresa")).AsFloat());
    Q_Parametros.Open();
    GERAR_ITEM_ENTRADA = configuracao("GERAR_ITEM_ENTRADA");
    alterou_tributacao = false;

    // Kept before MostraFolders is called: there a category different from this one counts as a
    // user's change and clears the transport fields of an invoice being edited.
    categoriaAberta_ = nota.FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).AsFloat();
    ConfiguraParte(devolucao);
    if (devolucao) B_Sair->setEnabled(true);

    ReabreNota(Q_Ordem_Compra_Entregue, QStringLiteral("sequencial_nota_entrada"));
    ReabreNota(Q_Titulo_Pagar, QStringLiteral("sequencial_nota_entrada"));
    ReabreNota(Q_Vencimentos_Nota, QStringLiteral("sequencial_nota_entrada"));
    ReabreNota(Q_Item_Entrada, QStringLiteral("sequencial_nota_entrada"));
    ReabreNota(Q_Frete_Nota, QStringLiteral("sequencial_nota_entrada"));
    Q_UF.Close();
    Q_UF.Open();
    const double frete = nota.FieldByName(QStringLiteral("eh_frete")).AsFloat();
    // The frete parameter goes in while the query is closed; ReabreNota then adds the invoice key
    // and opens it. Q_Outra_Tributacao below follows the same pattern with two extra parameters.
    Q_Grid_Tributacao.Close();
    Q_Grid_Tributacao.ParamByName(QStringLiteral("frete")).SetAsFloat(frete);
    ReabreNota(Q_Grid_Tributacao, QStringLiteral("sequencial_nota_entrada"));
    Q_ItemNFe.Close();
    // This query is keyed by id_nota_fiscal, so it cannot go through ReabreNota, which passes
    // sequencial_nota_entrada.
    Q_ItemNFe.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(nota.FieldByName(QStringLiteral("id_nota_fiscal")).AsFloat());
    Q_ItemNFe.Open();
    const QVariant pais = BuscaValor(QStringLiteral("norva_fis.pais, norva_fis.empresa"), QStringLiteral("pais.codigo_pais"),
                                     QStringLiteral("empresa.codigo_empresa"), QStringLiteral("pais.id_pais = empresa.id_pais"),
                                     nota.FieldByName(QStringLiteral("Codigo_Empresa")).AsVariant());
    Q_Outra_Tributacao.Close();
    Q_Outra_Tributacao.ParamByName(QStringLiteral("codigo_pais")).SetAsFloat(pais.toDouble());
    Q_Outra_Tributacao.ParamByName(QStringLiteral("frete")).SetAsFloat(frete);
    ReabreNota(Q_Outra_Tributacao, QStringLiteral("sequencial_nota_entrada"));

    // Document number layout.
    if (configuracao("Documento_Nota_Entrada") == 1) {
        // With DBEdit25 shown, Label29 and DBEdit30 move right to make room, to 265 and 331;
        // without it they return to 177 and 240. The tab order is rebuilt in each branch so that
        // the focus follows the visible sequence.
        DBEdit25->setVisible(true);
        DBEdit25->move(240, DBEdit25->y());
        Label29->move(265, Label29->y());
        DBEdit30->move(331, DBEdit30->y());
        setTabOrder(DBEdit4, DBEdit25);
        setTabOrder(DBEdit25, DBEdit30);
    } else {
        DBEdit25->setVisible(false);
        DBEdit25->move(331, DBEdit25->y());
        Label29->move(177, Label29->y());
        DBEdit30->move(240, DBEdit30->y());
        setTabOrder(DBEdit4, DBEdit30);
    }
    // Separate from the layout above: DBEdit30 and its label are positioned in either case, and
    // this setting alone decides whether they are seen.
    const bool complemento = configuracao("VISUALIZA_NUMERO_COMPLEMENTO") == 1;
    DBEdit30->setVisible(complemento);
    Label29->setVisible(complemento);
    // A first decision only: MostraFolders hides the panel again when the category has
    // objeto_custo_item_nota_entrada set to 1.
    pnlEmpenho->setVisible(configuracao("Utiliza_Objeto_Custo_Entrada") == 1);

    qryTipoLigacao.Close();
    qryTipoLigacao.Open();
    qryGrupoTensao.Close();
    qryGrupoTensao.Open();
    ConfiguraNotaEnergiaEletrica();

    // Keeps the number the invoice had on opening. In any other state, such as an insert,
    // numero_antigo is not assigned here.
    if (nota.State() == data::DataSetState::Edit) numero_antigo = nota.FieldByName(QStringLiteral("Nota_Entrada")).AsInteger();
    Panel3->setEnabled(origem != QLatin1String("R"));

    // Item tab, first choice.
    suprimento_ = false;
    // Returns use TabSheet4 alone. Other invoices use TabSheet2, or for origins F and E either
    // TabSheet8 or TabSheet7 depending on Automatica. Only the TabSheet2 case sets suprimento_.
    if (!devolucao) {
        TabSheet4->SetTabVisible(false);
        b_adiciona_outros_impostos->setEnabled(true);
        b_del_tributacao->setEnabled(true);
        if (!gado) {
            TabSheet2->SetTabVisible(true);
            GroupBox2->setVisible(true);
            PnlComplemento->setVisible(true);
            PnlComplemento->resize(PnlComplemento->width(), 67);
            TabSheet7->SetTabVisible(false);
            TabSheet8->SetTabVisible(false);
            suprimento_ = true;
        } else {
            TabSheet2->SetTabVisible(false);
            const bool especie = nota.FieldByName(QStringLiteral("Automatica")).AsFloat() != 0;
            TabSheet8->SetTabVisible(especie);
            TabSheet7->SetTabVisible(!especie);
            // Only the query behind the tab just made visible is loaded; the other one is left
            // untouched.
            if (especie) ReabreNota(Q_ItemEspecieNota, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
            else ReabreNota(Q_ItemNotaServico, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
        }
    } else {
        TabSheet2->SetTabVisible(false);
        TabSheet7->SetTabVisible(false);
        TabSheet8->SetTabVisible(false);
        TabSheet4->SetTabVisible(true);
        b_adiciona_outros_impostos->setEnabled(false);
        b_del_tributacao->setEnabled(false);
        // These stay disabled for a return, since HabilitaDesabilitaTributacao leaves early for
        // DEVOLUCAO and does not turn Excluir1 or Adicionar1 back on.
        for (ui::MenuItem* m : {Excluir1, Adicionar1, Adiciona5, Exclui5}) m->SetEnabled(false);
        ReabreNota(Q_Item_Devolucao, QStringLiteral("sequencial_nota_entrada"));
    }

    MostraFolders();
    // Sends the first choice made above, not the final visibility: MostraFolders may have hidden
    // TabSheet2 in the meantime without changing suprimento_.
    SetarNotaSuprimento(suprimento_);

    // Rural property and the two totals.
    const QString situacaoNfe = nota.FieldByName(QStringLiteral("SITUACAO_NFE")).AsString();
    auto totais = [this](bool autorizado) {
        for (ui::DBEdit* e : {DBEdit37, DBEdit42}) corHabilita(e, autorizado, autorizado ? ui::clWhite : ui::clMenu);
    };
    // Four outcomes. Origins F and E open DBEdit32 and leave the totals to the user's permission.
    // Origin D does the reverse for DBEdit32, or disables Panel3 altogether when SITUACAO_NFE is
    // A. Any other invoice that is not a return gets editable totals. A return outside those
    // origins keeps its controls as they are.
    if (gado) {
        corHabilita(DBEdit32, true, ui::clWhite);
        SpeedButton5->setEnabled(true);
        totais(usuario_autorizado_alterar_notas());
    } else if (origem == QLatin1String("D")) {
        if (situacaoNfe != QLatin1String("A")) {
            HabilitaControles(Panel3, true);
            corHabilita(DBEdit32, false, ui::clMenu);
            SpeedButton5->setEnabled(false);
            GroupBox2->setVisible(false);
            totais(usuario_autorizado_alterar_notas());
        } else {
            HabilitaControles(Panel3, false);
        }
    } else if (!devolucao) {
        corHabilita(DBEdit32, false, ui::clMenu);
        SpeedButton5->setEnabled(false);
        for (ui::DBEdit* e : {DBEdit37, DBEdit42}) corHabilita(e, true, ui::clWindow);
    }

    Valida_UF_Destino();
    plano_contas_unificado = configuracao("plano_contas_unificado");
    if (EmEdicao() && plano_contas_unificado == 1)
        verifica_conta_contabil(nota.FieldByName(QStringLiteral("codigo_empenho")).AsFloat());
    Label52->SetCaption(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));

    HabilitaDesabilitaTributacao();
    // Cleared after the steps above, because MostraFolders and the electricity step can write to
    // the invoice while it is merely being opened.
    v_AlterouQuery = false;
    v_ConfirmaAlteracao = false;

    if (TabSheet4->TabVisible()) {
        b_adiciona_outros_impostos->setEnabled(false);
        b_modifica_outros_impostos->setEnabled(false);
        Modifica5->SetEnabled(false);
    }

    // Asks for the raw setting because only its presence counts: configuracao would turn a null
    // into 0 and hide the difference.
    TabSheet9->SetTabVisible(origem == QLatin1String("M") && !RetornaConfiguracao(QStringLiteral("Data_Sistema_Custo_NE")).isNull());
    auto& col = DBGrid9->Columns();
    // The columns are addressed by position, so reordering those of DBGrid9 would retitle or hide
    // the wrong ones. Each branch sets every property the other one changes, which lets the form
    // be shown again under another setting.
    if (plano_contas_unificado == 1) {
        Panel19->setVisible(!TabSheet2->TabVisible());
        col[1].Title = QStringLiteral("Conta Contábil");
        col[4].Visible = false;
        col[5].Visible = false;
    } else {
        Panel19->setVisible(false);
        col[1].Title = QStringLiteral("Empenho");
        col[4].Visible = true;
        col[5].Visible = true;
    }
    DBGrid9->ColumnsChanged();
    ReabreNota(Q_DistribuicaoCusto, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    ReabreNota(Q_Total_Custo, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    // Both start from the stored discount, so they differ only once one of them is changed after
    // opening.
    new_descontos = old_descontos = nota.FieldByName(QStringLiteral("DESCONTOS")).AsFloat();

    // Country.
    const double codigoPais = F_NotasEntrada && F_NotasEntrada->Q_ConfigNorva.Active() && !F_NotasEntrada->Q_ConfigNorva.IsEmpty()
                                  ? F_NotasEntrada->Q_ConfigNorva.FieldByName(QStringLiteral("CODIGO_PAIS_EMPRESA")).AsFloat()
                                  : RetornaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toDouble();
    const bool iva = codigoPais == kPaisIva;
    PnlControleTimbrado->setVisible(iva);
    if (auto* icms = DBGrid3->ColumnByField(QStringLiteral("ICMS"))) icms->Title = iva ? QStringLiteral("IVA") : QStringLiteral("ICMS");
    DBGrid3->ColumnsChanged();
    ui::setCaption(GrIcmsIpi, iva ? QStringLiteral("IVA") : QStringLiteral("ICMS/IPI/PIS/COFINS/ISS"));
    b_update_tributacao->setEnabled(!iva);
    Modificar1->SetEnabled(!iva);
}

// Caption and both field names switch together, so the label matches the party displayed. FormShow
// calls it with the return flag, and MostraFolders calls it again once the category is known.
void TF_NotasEntradaDetalhe::ConfiguraParte(bool Cliente)
{
    Label1->SetCaption(Cliente ? QStringLiteral("Cliente") : QStringLiteral("Fornecedor"));
    DBEdit1->SetDataField(Cliente ? QStringLiteral("CGC_CLIENTE") : QStringLiteral("CGC_FORNECEDOR"));
    DBText1->SetDataField(Cliente ? QStringLiteral("RAZAO_SOCIAL_CLIENTE") : QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"));
}

// Applies the category's flags to tabs, panels and, while editing, to invoice fields. Later parts
// read visibility set by earlier ones, so the blocks cannot be reordered freely. It relies on
// categoriaAberta_ and Q_Parametros having been prepared by FormShow.
void TF_NotasEntradaDetalhe::MostraFolders()
{
    data::Query& nota = Nota();
    PnlTransportadora->setVisible(false);
    GroupBox2->setVisible(false);
    const double categoria = nota.FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).AsFloat();
    const bool edicao = EmEdicao();

    if (edicao) {
        data::Query q;
        q.SQL.SetText(SqlCategoriaPermitida());
        q.ParamByName(QStringLiteral("sequencial_categoria_entrada")).SetAsFloat(categoria);
        q.Open();
        // When the query finds no row, the category name is cleared, but vnotaTransferenciaICMS
        // and V_PossuiRegimeEspecial keep their previous values.
        if (!q.IsEmpty()) {
            nota.FieldByName(QStringLiteral("nome_categoria")).SetAsString(q.FieldByName(QStringLiteral("descricao")).AsString());
            vnotaTransferenciaICMS = q.FieldByName(QStringLiteral("nota_transferencia_icms")).AsFloat();
            V_PossuiRegimeEspecial = q.FieldByName(QStringLiteral("possui_regime_especial")).AsFloat();
        } else {
            nota.FieldByName(QStringLiteral("nome_categoria")).Clear();
        }
    }

    data::Query cat;
    cat.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ nvl(servicos,0) servicos, nvl(frete,0) frete, nvl(estoque,0) estoque,
       nvl(livro_fiscal,0) livro_fiscal, nvl(conta_debito,0) conta_debito,
       nvl(objeto_custo_item_nota_entrada,0) objeto_custo_item_nota_entrada, nvl(devolucao,0) devolucao,
       imprime_nota_devolucao, nvl(registro_88_grf,0) registro_88_grf, nvl(importacao,0) importacao,
       nvl(nota_complemento,0) nota_complemento
  FROM NORVA_MAT.Categoria_Nota_Entrada WHERE Sequencial_Categoria_Entrada = :categoria)"));
    cat.ParamByName(QStringLiteral("categoria")).SetAsFloat(categoria);
    cat.Open();
    // An unknown category ends the method here: the tabs stay as they were, the transport group
    // stays hidden and the party is not reconsidered.
    if (cat.IsEmpty()) return;
    auto flag = [&cat](const char* n) { return cat.FieldByName(QString::fromLatin1(n)).AsFloat(); };

    // Copied as a raw value because this column has no nvl in the query: a null reaches the
    // invoice as null, where AsFloat would lose it.
    if (edicao) nota.FieldByName(QStringLiteral("IMPRIME_NOTA")).setValue(cat.FieldByName(QStringLiteral("imprime_nota_devolucao")).value());

    const QString origem = nota.FieldByName(QStringLiteral("ORIGEM")).AsString();
    const bool gado = origem == QLatin1String("F") || origem == QLatin1String("E");
    const bool devolucao = nota.FieldByName(QStringLiteral("DESC_ORIGEM")).AsString() == QLatin1String("DEVOLUCAO");
    const bool especie = nota.FieldByName(QStringLiteral("Automatica")).AsFloat() != 0;

    if (!devolucao) {
        // The item tab needs the stock or the complement flag. With neither, only TabSheet2 is
        // hidden; TabSheet7 and TabSheet8 keep the state they already had.
        if (flag("estoque") != 1 && flag("nota_complemento") != 1) {
            TabSheet2->SetTabVisible(false);
        } else if (!gado) {
            TabSheet2->SetTabVisible(true);
        } else {
            TabSheet2->SetTabVisible(false);
            TabSheet8->SetTabVisible(especie);
            TabSheet7->SetTabVisible(!especie);
        }
    } else {
        TabSheet4->SetTabVisible(true);
        TabSheet2->SetTabVisible(false);
        TabSheet7->SetTabVisible(false);
        TabSheet8->SetTabVisible(false);
    }

    GroupBox2->setVisible(true);
    // Collapsed to height 0 as the starting point; the import and registro_88_grf case below
    // restores it to 67.
    PnlComplemento->setVisible(false);
    PnlComplemento->resize(PnlComplemento->width(), 0);
    const bool importacao = flag("importacao") == 1;
    const bool registro88 = flag("registro_88_grf") == 1 && origem == QLatin1String("M");
    // Three cases follow: no transport data at all, the full panel for an import or for
    // registro_88_grf with origin M, and a reduced panel passed to HabilitaControles with false
    // for origins F and E.
    if (!gado && !importacao && !registro88) {
        GroupBox2->setVisible(false);
        // Only a change the user made can make the transport data meaningless: the opening
        // itself leaves the stored values alone.
        if (edicao && categoria != categoriaAberta_) {
            for (const char* c : {"CODIGO_MODALIDADE_TRANSPORTE", "SEQUENCIAL_TRANSPORTADORA", "PLACA_VEICULO", "UF_PLACA",
                                  "DESCRICAO_MODALIDADE_TRANSP", "RAZAO_SOCIAL_TRANSPORTADORA", "PESO_LIQUIDO", "PESO_BRUTO"})
                nota.FieldByName(QString::fromLatin1(c)).Clear();
        }
    } else if (!gado) {
        PnlTransportadora->setVisible(true);
        for (QWidget* w : std::initializer_list<QWidget*>{Label38, DBLookupComboBox3, Label58, DBEdit52, SpeedButton10, DBText16,
                                                          Label62, DBEdit55, DBEdit15, Label20, DBEdit17, b_modalidade, DBText19})
            w->setVisible(true);
        HabilitaControles(PnlTransportadora, true);
        PnlComplemento->setVisible(true);
        PnlComplemento->resize(PnlComplemento->width(), 67);
        // An import hides these three even if registro_88_grf also applies, since only the
        // importacao flag is tested.
        for (QWidget* w : std::initializer_list<QWidget*>{Label57, DBEdit51, SpeedButton9}) w->setVisible(!importacao);
    } else {
        PnlTransportadora->setVisible(true);
        for (QWidget* w : std::initializer_list<QWidget*>{Label38, DBLookupComboBox3, Label58, DBEdit52, SpeedButton10, DBText16,
                                                          Label62, DBEdit55, DBEdit15})
            w->setVisible(true);
        for (QWidget* w : std::initializer_list<QWidget*>{Label20, DBEdit17, b_modalidade, DBText19}) w->setVisible(false);
        HabilitaControles(PnlTransportadora, false);
    }

    Q_ModalidadeFrete.Close();
    Q_ModalidadeFrete.ParamByName(QStringLiteral("VERSAO_XML_NFE"))
        .SetAsString(Q_Parametros.Active() && !Q_Parametros.IsEmpty()
                         ? Q_Parametros.FieldByName(QStringLiteral("versao_xml_nfe")).AsString()
                         : QString());
    Q_ModalidadeFrete.Open();
    // Covers a freight category whose panel was left hidden above. isHidden reports the widget's
    // own state, whereas isVisible would also be false whenever a parent or the tab page is not on
    // screen. Only the modality lookup and its label are shown.
    if (flag("frete") == 1 && PnlTransportadora->isHidden()) {
        for (QWidget* w : std::initializer_list<QWidget*>{GroupBox2, PnlTransportadora, Label38, DBLookupComboBox3}) w->setVisible(true);
        for (QWidget* w : std::initializer_list<QWidget*>{Label20, DBEdit17, DBText19, Label58, DBEdit52, DBText16, Label62, DBEdit55,
                                                          DBEdit15, b_modalidade, SpeedButton10})
            w->setVisible(false);
        HabilitaControles(PnlTransportadora, false);
    }

    TabSheet5->SetTabVisible(false);

    const double livro = flag("livro_fiscal"), debito = flag("conta_debito");
    // Tax tab by flags: with both at 0 it disappears; livro_fiscal at 1 shows GrIcmsIpi;
    // conta_debito at 1, origins F and E or a return show GrOutrosImpostos.
    if (livro == 0 && debito == 0) {
        TabSheet3->SetTabVisible(false);
    } else {
        TabSheet3->SetTabVisible(true);
        GrIcmsIpi->setVisible(livro == 1);
        if (livro == 1 && ((debito == 1 && origem == QLatin1String("M")) || gado || devolucao))
            GrIcmsIpi->resize(GrIcmsIpi->width(), 253);
        const bool semOutros = debito != 1 && !gado && !devolucao;
        GrOutrosImpostos->setVisible(!semOutros);
        if (!semOutros) {
            // The second group starts just under the first, or at 4 when that one is hidden. If
            // GrIcmsIpi sat at 4 with height 253, bottom() would be 256 and topo 258; in a tab 300
            // high only 38 would remain, so the minimum of 60 applies.
            const int topo = GrIcmsIpi->isHidden() ? 4 : GrIcmsIpi->geometry().bottom() + 2;
            GrOutrosImpostos->setGeometry(4, topo, GrOutrosImpostos->width(), std::max(60, TabSheet3->height() - topo - 4));
        }
    }

    if (configuracao("Utiliza_Objeto_Custo_Entrada") == 1 && flag("objeto_custo_item_nota_entrada") == 1) pnlEmpenho->setVisible(false);

    // Party: a return's customer or a supply's supplier; the other side's key is cleared.
    const bool cliente = devolucao || flag("devolucao") == 1;
    ConfiguraParte(cliente);
    // Comes before the Clear so that the row is open for editing when the unused party key is
    // emptied.
    EditaNota();
    nota.FieldByName(cliente ? QStringLiteral("CGC_Fornecedor") : QStringLiteral("CGC_Cliente")).Clear();

    // Reads the tab visibility decided above, so it has to stay last. Freight additionally
    // requires TabSheet4 to be hidden, which services do not. When TabSheet10 appears it replaces
    // TabSheet2, even for a category with the stock flag.
    const bool servico = (flag("servicos") == 1 && !TabSheet7->TabVisible() && !TabSheet8->TabVisible())
                         || (flag("frete") == 1 && !TabSheet4->TabVisible() && !TabSheet7->TabVisible() && !TabSheet8->TabVisible());
    TabSheet10->SetTabVisible(servico);
    if (servico) TabSheet2->SetTabVisible(false);
}

// Passes the flag to the database package as 1 or 0. The block commits, so any work pending in the
// same database session is committed with it. Nothing is sent when there is neither a main table
// nor a list form.
void TF_NotasEntradaDetalhe::SetarNotaSuprimento(bool Suprimento)
{
    if (!MainTable && !F_NotasEntrada) return;
    data::Query q;
    q.SQL.Add(QStringLiteral("Begin "));
    q.SQL.Add(QStringLiteral("  Norva_mat.pkg_nota_entrada.set_nota_suprimento(:p_nota_suprimento);"));
    q.SQL.Add(QStringLiteral("commit;"));
    q.SQL.Add(QStringLiteral("End;"));
    q.ParamByName(QStringLiteral("p_nota_suprimento")).SetAsInteger(Suprimento ? 1 : 0);
    q.ExecSQL();
}

// Document models 06, 28 and 29 show the electricity panel and receive the company's defaults; any
// other model hides it.
void TF_NotasEntradaDetalhe::ConfiguraNotaEnergiaEletrica()
{
    data::Query& nota = Nota();
    const QString modelo = nota.FieldByName(QStringLiteral("CODIGO_MODELO_DOCUMENTO")).AsString();
    const bool energia = modelo == QLatin1String("06") || modelo == QLatin1String("28") || modelo == QLatin1String("29");
    if (!energia) {
        // Only a row being edited takes the zeros.
        if (EmEdicao()) {
            nota.FieldByName(QStringLiteral("CODIGO_TIPO_LIGACAO")).SetAsFloat(0);
            nota.FieldByName(QStringLiteral("CODIGO_GRUPO_TENSAO")).SetAsFloat(0);
        }
        pnlNotaEnergiaEletrica->setVisible(false);
        return;
    }
    pnlNotaEnergiaEletrica->setVisible(true);
    data::Query p;
    p.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO FROM NORVA_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = :empresa"));
    p.ParamByName(QStringLiteral("empresa")).SetAsFloat(nota.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    p.Open();
    if (p.IsEmpty()) return;
    for (const char* c : {"CODIGO_TIPO_LIGACAO", "CODIGO_GRUPO_TENSAO"}) {
        data::Field& atual = nota.FieldByName(QString::fromLatin1(c));
        const data::Field& padrao = p.FieldByName(QString::fromLatin1(c));
        // A default fills only a gap: a field at null or 0 with a parameter of 2 becomes 2, while
        // a field already at 3 stays. EditaNota is called inside the test, so a row with nothing
        // to fill is not put into edit here.
        if ((atual.IsNull() || atual.AsFloat() == 0) && !padrao.IsNull() && padrao.AsFloat() > 0) {
            EditaNota();
            atual.SetAsFloat(padrao.AsFloat());
        }
    }
}

// Runs at each tab change. The cost queries are reloaded whatever the tab, while purchases and tax
// lines are reloaded only when their own tab opens.
void TF_NotasEntradaDetalhe::PageControl1Change(QObject*)
{
    data::Query& nota = Nota();
    if (PageControl1->ActivePage() == TabSheet6) ReabreNota(Q_Compra, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    HabilitaDesabilitaTributacao();
    ReabreNota(Q_DistribuicaoCusto, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    ReabreNota(Q_Total_Custo, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    if (PageControl1->ActivePage() == TabSheet3) {
        Q_Grid_Tributacao.Close();
        Q_Grid_Tributacao.ParamByName(QStringLiteral("frete")).SetAsFloat(nota.FieldByName(QStringLiteral("eh_frete")).AsFloat());
        ReabreNota(Q_Grid_Tributacao, QStringLiteral("sequencial_nota_entrada"));
    }
    DBGrid3->SetDataSource(nullptr);
    DBGrid3->SetDataSource(&DS_Item_Entrada);
    // An invoice without items gets them from its NF-e when the items tab opens.
    if (PageControl1->ActivePage() == TabSheet2 && GERAR_ITEM_ENTRADA == 1 && Q_Item_Entrada.Active() &&
        Q_Item_Entrada.IsEmpty())
        GeraItensEntrada();
}

// Saves the invoice before calling the package, which works in the database from the invoice key
// alone and not from values held in the form.
void TF_NotasEntradaDetalhe::GeraItensEntrada()
{
    data::Query& nota = Nota();
    // Only a row in Browse needs Edit; one already being inserted or edited goes to Grava as it
    // is.
    if (nota.State() == data::DataSetState::Browse) nota.Edit();
    Grava();
    Altera();
    data::Query q;
    q.SQL.Add(QStringLiteral("BEGIN"));
    q.SQL.Add(QStringLiteral(" norva_mat.pkg_item_entrada.gera_item_entrada(:sequencial_nota);"));
    q.SQL.Add(QStringLiteral("  COMMIT; "));
    q.SQL.Add(QStringLiteral("END;"));
    // The key is read after Grava, so a value set during saving is the one sent.
    q.ParamByName(QStringLiteral("sequencial_nota")).SetAsFloat(nota.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat());
    q.ExecSQL();
    ReabreNota(Q_Item_Entrada, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    // The remittance note column only where the category asks for it.
    auto& cols = DBGrid3->Columns();
    for (auto& c : cols)
        if (c.FieldName.compare(QLatin1String("NOTA_REMESSA"), Qt::CaseInsensitive) == 0)
            c.Visible = vRealizaApontamentoRetornoNotaRemessa == 1;
    // The columns were changed through a reference, so the grid has to be told before it reflects
    // them.
    DBGrid3->ColumnsChanged();
}

void TF_NotasEntradaDetalhe::TabSheet2Show(QObject*)
{
    if (!Q_Item_Entrada.Active()) return;
    // Next followed by First moves the cursor even if it was already on the first of several rows,
    // and leaves it there.
    Q_Item_Entrada.Next();
    Q_Item_Entrada.First();
}

// With TabSheet2 visible, a current tax line of origin A cannot be deleted; with no line the
// origin is blank and Excluir1 stays enabled. Adicionar1 is not touched in that branch. Without
// TabSheet2 both commands are enabled.
void TF_NotasEntradaDetalhe::HabilitaDesabilitaTributacao()
{
    if (!MainTable || Nota().FieldByName(QStringLiteral("DESC_ORIGEM")).AsString() == QLatin1String("DEVOLUCAO")) return;
    if (TabSheet2->TabVisible()) {
        const bool linha = Q_Grid_Tributacao.Active() && !Q_Grid_Tributacao.IsEmpty();
        const QString origem = linha ? Q_Grid_Tributacao.FieldByName(QStringLiteral("ORIGEM")).AsString() : QString();
        Excluir1->SetEnabled(origem != QLatin1String("A"));
    } else {
        Adicionar1->SetEnabled(true);
        Excluir1->SetEnabled(true);
    }
}

// Follows the current tax line, so Excluir1 is re-evaluated when the user moves between rows. It
// may fire before the form has a main table, which the called method tests first.
void TF_NotasEntradaDetalhe::ds_grid_tributacaoDataChange(data::DataSource&, data::Field*) { HabilitaDesabilitaTributacao(); }

void TF_NotasEntradaDetalhe::FormClose(QObject* Sender, ui::CloseAction& Action)
{
    data::Query& nota = Nota();
    if (nota.FieldByName(QStringLiteral("SITUACAO")).AsString() == QLatin1String("D")) EditaNota();
    TF_DetailGrid2::FormClose(Sender, Action);
    // The base class can refuse to close; in that case neither the tax validation nor the cost
    // check runs.
    if (Action == ui::CloseAction::None) return;
    // Validated only if taxes changed. An exception raised by the package leaves the method here,
    // before the cost check.
    if (alterou_tributacao) {
        data::Query q;
        q.SQL.Add(QStringLiteral("BEGIN"));
        q.SQL.Add(QStringLiteral(" NORVA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO(:SEQUENCIAL_NOTA);"));
        q.SQL.Add(QStringLiteral("END;"));
        q.ParamByName(QStringLiteral("SEQUENCIAL_NOTA")).SetAsFloat(nota.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat());
        q.ExecSQL();
    }
    VerificaRateioCusto();
}

// Checked only when the form is closed from the cost tab. With no distribution row the distributed
// amount is 0, so an invoice with a nonzero total is refused.
void TF_NotasEntradaDetalhe::VerificaRateioCusto()
{
    if (PageControl1->ActivePage() != TabSheet9 || !Q_Total_Custo.Active()) return;
    const double total = Nota().FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat() + dif_mercadoria;
    const double distribuido = Q_Total_Custo.IsEmpty() ? 0 : Q_Total_Custo.FieldByName(QStringLiteral("VALOR_DISTRIBUIDO")).AsFloat();
    // Cents decide: sums of doubles are not compared bit by bit.
    if (qRound64(total * 100) != qRound64(distribuido * 100)) RecusaRateioCusto(distribuido, total);
}

}  // namespace invoices
