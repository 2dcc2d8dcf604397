// NF-e in EPEC contingency through the in-process manager and the fake tax authority: "Envia"
// in EPEC mode sends each note's EPEC event to the national environment (registered or
// refused); the EPEC dialog, back in normal mode, transmits the ticked notes with the XML the
// EPEC covered, and a note whose EPEC the authority does not know yet stays in processing.

#include "EnvioNFeFixture.h"

#include "edoc_control/U_eDocContingenciaEPEC.h"
#include "fakes/sefaz/FakeSefazEventos.h"

#include "platform/ui/Dialogs.h"

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using edoc_control::TF_eDocContingenciaEPEC;
using fakes::FakeSefazEventos;

class Epec : public edoctest::EnvioNFeFixture {
protected:
    Epec()
    {
        QFile f(host.filePath("servidores.txt"));
        EXPECT_TRUE(f.open(QIODevice::Append));
        f.write(("uf AN AN\nws AN 2 RecepcaoEvento " + sefaz.urlEvento() + "\n").toUtf8());
    }
    // The mode chosen in the selector and switched on the component, as the user does.
    void modo(const QString& m)
    {
        if (form->comboModo->findText(m) < 0) form->comboModo->addItem(m);
        form->comboModo->setCurrentText(m);
        form->alterarModoOperacaoNFe(m);
        if (m != QLatin1String("Normal")) {
            form->ComboBoxMotivoContingencia->SetItems({QStringLiteral("Serviço da SEFAZ paralisado")});
            form->ComboBoxMotivoContingencia->SetItemIndex(0);
        }
    }
    void emiteEmEpec(int id)
    {
        manager({id}, [&] {
            modo(QStringLiteral("EPEC"));
            form->btnEnvia->Click();
            progresso = form->RichProgresso->Lines();
        });
    }
    // Opens the EPEC dialog in normal mode, ticks only `ids` and presses "&Transmitir".
    void transmite(const std::vector<int>& ids)
    {
        manager({ids.front()}, [&] {
            modo(QStringLiteral("Normal"));
            dialogs.OnModal("F_eDocContingenciaEPEC", [&](ui::Form& f) {
                auto* d = static_cast<TF_eDocContingenciaEPEC*>(&f);
                listados.clear();
                for (d->Q_Nota.First(); !d->Q_Nota.Eof(); d->Q_Nota.Next())
                    listados << d->Q_Nota.FieldByName("ID_NOTA_FISCAL").AsInteger();
                d->b_DesmarcarTodos->Click();
                for (int id : ids) {
                    ASSERT_TRUE(d->Q_Nota.Locate("ID_NOTA_FISCAL", {data::Value(id)}));
                    d->Q_Nota.Edit();
                    d->Q_Nota.FieldByName("SEL").SetAsInteger(1);
                    d->Q_Nota.Post();
                }
                d->B_Grava->Click();
                log = d->RichProgresso->Lines();
                enviados = d->lblEnviados->Caption();
                autorizados = d->lblAutorizados->Caption();
                botoesLigados = d->B_Grava->isEnabled() && d->b_Resolver->isEnabled();
            });
            form->btnContingencia->Click();
        });
    }
    QList<int> clausula(int chave)
    {
        QList<int> r;
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.SetText(QStringLiteral("SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = :C ORDER BY NUMERO"));
        q.ParamByName("C").SetAsInteger(chave);
        for (q.Open(); !q.Eof(); q.Next()) r << q.Fields(0).AsInteger();
        return r;
    }
    QString chave(int id)
    {
        return scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    }

    QList<int> listados;
    QStringList log;
    QString enviados, autorizados;
    bool botoesLigados = false;
};

TEST_F(Epec, InEpecModeTheNoteGoesAsItsEventToTheNationalEnvironmentAndWaitsInProcessing)
{
    emiteEmEpec(996001);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const Estado e = estado(996001);
    EXPECT_EQ(e.situacao, "P") << progresso.join('\n').toStdString();
    EXPECT_EQ(e.forma, 4);
    const QString k = chave(996001);
    ASSERT_EQ(k.size(), 44);
    EXPECT_EQ(k.mid(34, 1), "4");
    // The event at the national environment, none of the authorisation batch.
    const auto eventos = sefaz.eventos().registrados(k);
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0].tpEvento, "110140");
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 0);
    // The note the EPEC covers is kept, signed, for its later transmission.
    EXPECT_TRUE(e.xml.contains("<enviNFe")) << e.xml.left(200).toStdString();
    EXPECT_TRUE(e.xml.contains("Id=\"NFe" + k + "\""));
    EXPECT_TRUE(e.xml.contains("<tpEmis>4</tpEmis>"));
    EXPECT_TRUE(progresso.join('\n').contains("NFe emitida em Contingência EPEC")) << progresso.join('\n').toStdString();
    EXPECT_TRUE(progresso.join('\n').contains("protocolo do EPEC " + eventos[0].nProt));
}

TEST_F(Epec, ARefusedEpecPutsTheNoteBackInTypingInItsNormalForm)
{
    sefaz.eventos().enfileira(FakeSefazEventos::Resultado::EpecBloqueado);
    emiteEmEpec(996001);
    const Estado e = estado(996001);
    EXPECT_EQ(e.situacao, "D");
    EXPECT_EQ(e.forma, 1);
    EXPECT_TRUE(e.xml.isEmpty());
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 0);
    EXPECT_TRUE(progresso.contains("NFe 11001: EPEC recusado pela SEFAZ: 142 - Rejeicao: Ambiente de Contingencia EPEC "
                                   "bloqueado para o Emitente"))
        << progresso.join('\n').toStdString();
}

TEST_F(Epec, TheDialogTransmitsTheTickedNoteInNormalModeWithTheXmlItsEpecCovers)
{
    emiteEmEpec(996001);
    const QString k = chave(996001);
    ASSERT_EQ(estado(996001).situacao, "P");
    sefaz.limpaRequisicoes();
    transmite({996001});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The note and the two the demo left in EPEC are listed.
    EXPECT_EQ(listados, QList<int>({996001, 980001, 980002}));
    const Estado e = estado(996001);
    EXPECT_EQ(e.situacao, "A") << log.join('\n').toStdString();
    EXPECT_FALSE(e.protocolo.isEmpty());
    EXPECT_EQ(chave(996001), k);
    EXPECT_TRUE(e.xml.contains("<nfeProc")) << e.xml.left(200).toStdString();
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 1);
    // Only the ticked note was handed over and stays in sight; the others wait as they were.
    EXPECT_EQ(clausula(1), QList<int>({996001}));
    EXPECT_EQ(clausula(2), QList<int>({996001}));
    EXPECT_EQ(estado(980001).situacao, "P");
    // The manager's log copied, then the end; the counters never pass the total.
    EXPECT_TRUE(log.join('\n').contains("Transmitindo NFe emitidas em contingência EPEC...")) << log.join('\n').toStdString();
    EXPECT_EQ(log.last(), "Processo Concluído");
    EXPECT_EQ(enviados, "3 / 3");
    EXPECT_TRUE(botoesLigados);
}

TEST_F(Epec, ANoteWhoseEpecTheAuthorityDoesNotKnowStaysInProcessingWithTheAdvice)
{
    emiteEmEpec(996001);
    // The authority has not shared the EPEC yet.
    sefaz.eventos().limpa();
    transmite({996001});
    const Estado e = estado(996001);
    EXPECT_EQ(e.situacao, "P") << log.join('\n').toStdString();
    EXPECT_EQ(e.forma, 4);
    EXPECT_TRUE(e.xml.contains("<enviNFe"));
    EXPECT_TRUE(log.join('\n').contains("468")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.join('\n').contains("Por Favor Aguarde o Compartilhamento do Evento EPEC"));
}

TEST_F(Epec, TheDialogOpensOnlyInNormalModeAndItsMarksFollowTheButtons)
{
    bool aberto = false;
    manager({996001}, [&] {
        modo(QStringLiteral("EPEC"));
        dialogs.OnModal("F_eDocContingenciaEPEC", [&](ui::Form&) { aberto = true; });
        dialogs.Clear();
        form->btnContingencia->Click();
        EXPECT_FALSE(aberto);
        EXPECT_TRUE(dialogs.Texts().contains("A forma de emissão deve estar no Modo Normal para realizar as transmissões. "
                                             "Por Favor Verifique"))
            << dialogs.Texts().join('|').toStdString();

        modo(QStringLiteral("Normal"));
        QList<int> marcas;
        dialogs.OnModal("F_eDocContingenciaEPEC", [&](ui::Form& f) {
            aberto = true;
            auto* d = static_cast<TF_eDocContingenciaEPEC*>(&f);
            const auto leMarcas = [&] {
                marcas.clear();
                for (d->Q_Nota.First(); !d->Q_Nota.Eof(); d->Q_Nota.Next()) marcas << d->Q_Nota.FieldByName("SEL").AsInteger();
            };
            leMarcas();
            EXPECT_EQ(marcas, QList<int>({1, 1}));   // the demo's two, in processing
            d->b_DesmarcarTodos->Click();
            d->Q_Nota.First();
            d->Q_Nota.Edit();
            d->Q_Nota.FieldByName("SEL").SetAsInteger(1);
            d->Q_Nota.Post();
            d->b_InverterSelecao->Click();
            leMarcas();
            EXPECT_EQ(marcas, QList<int>({0, 1}));
            EXPECT_EQ(d->lblEnviados->Caption(), "0 / 2");
            EXPECT_EQ(d->lblErros->Caption(), "2");
        });
        form->btnContingencia->Click();
    });
    EXPECT_TRUE(aberto);
    // Nothing was written for the marks.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4 AND SITUACAO = 'P'"), 2);
}

}  // namespace
