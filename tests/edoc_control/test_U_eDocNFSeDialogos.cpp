// The NFS-e key dialog over the NFS-e component's own database (made by erp/ as the demo does)
// and the note-number confirmation.

#include "edoc_control/U_eDocSetaChaveNFSe.h"
#include "edoc_control/U_eDocValidaNumeroNota.h"
#include "erp/seed/SeedEdocNFSe.h"
#include "framework/U_NORVA.h"
#include "support/ErpFixture.h"

#include "platform/data/drivers/sqlite/SqliteDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QTemporaryDir>

using namespace edoc_control;
namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Each test gets a fresh database file in its own temporary directory. The dialog finds it through
// an environment variable, which belongs to the whole process, so the constructor keeps the
// previous value and the destructor puts it back.
class ChaveNFSe : public testsupport::ErpFixture {
protected:
    ChaveNFSe()
    {
        arquivo = dir.filePath("edoc-nfse.db");
        EXPECT_TRUE(erp::criaBancoEdocNFSe(arquivo));
        // Read before the next line overwrites it.
        antigo = qgetenv("NORVA_EDOC_NFSE_DB");
        qputenv("NORVA_EDOC_NFSE_DB", arquivo.toLocal8Bit());
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
    }
    ~ChaveNFSe() override
    {
        qputenv("NORVA_EDOC_NFSE_DB", antigo);
        ui::application().OnException = nullptr;
    }
    // Shows the dialog for the NFS-e, types the key and presses OK; whether it closed.
    bool aplica(const QString& nfse, const QString& chave)
    {
        auto* f = ui::CreateForm<TF_eDocSetaChaveNFSe>(nullptr);
        bool fechou = true;
        dialogs.OnModal("F_eDocSetaChaveNFSe", [&](ui::Form&) {
            f->edChave->setFocus();
            f->edChave->SetText(chave);
            // An exception from the click is caught here and joins those from the application hook
            // in the same list. Left uncaught, it would leave the handler before the lines below
            // could read the result and end the dialog.
            try {
                f->B_OK->Click();
            } catch (const std::exception& e) {
                errors << QString::fromUtf8(e.what());
            }
            // mrNone means that OK left the dialog open. The answer is taken before the next line
            // sets mrCancel, which is there only so that ShowModal returns.
            fechou = f->ModalResult() != ui::mrNone;
            if (!fechou) f->SetModalResult(ui::mrCancel);
        });
        f->edNFSe->SetText(nfse);
        f->ShowModal();
        f->Free();
        return fechou;
    }
    // The file is read through a connection of its own, so the checks see what reached the
    // database rather than what the form holds. A missing RPS gives an empty string, which the 999
    // case relies on.
    QString coluna(const QString& nrps, const char* c)
    {
        auto conn2 = data::sqlite::open(arquivo.toStdString());
        return erp::scalar(*conn2, std::string("SELECT ") + c + " FROM TspdNFSe WHERE nrps = :1", {data::Value(nrps)}).toString();
    }

    QTemporaryDir dir;
    QString arquivo;
    QByteArray antigo;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
};

TEST_F(ChaveNFSe, ARefusedNfseTakesTheKeyInUpperCaseAndBecomesSent)
{
    EXPECT_TRUE(aplica("502", "abcd-xyzw"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Ok, chave aplicada!"});
    EXPECT_EQ(coluna("502", "situacao"), "ENVIADA");
    // The date comes from the same server clock function the application has, not from the test's
    // local clock, so the two cannot differ by time zone.
    const QString hoje = U_NORVA::RetornaDataServidor().date().toString("dd/MM/yyyy");
    // The protocol is the key in upper case, the day with a zero time, and a fixed ending, joined
    // by underscores.
    EXPECT_EQ(coluna("502", "nprotocolo"), "ABCD-XYZW_" + hoje + " 00:00:00_1_2705101");
    EXPECT_EQ(coluna("502", "nnota"), "502");
    EXPECT_TRUE(coluna("502", "codverificacao").isEmpty());
    EXPECT_FALSE(coluna("502", "dtautorizacao").isEmpty());
    // The other RPS stay as they were.
    EXPECT_EQ(coluna("501", "nprotocolo"), "ABCD-EFGH_01/12/2026 00:00:00_1_2705101");
    EXPECT_EQ(coluna("503", "situacao"), "EMPROCESSAMENTO");
}

TEST_F(ChaveNFSe, AShortKeyIsRefused)
{
    // Seven characters are refused, where the nine of "ABCD-XYZW" pass. The row must keep the
    // refused state it had in the seed.
    EXPECT_FALSE(aplica("502", "ABCD-XY"));
    EXPECT_EQ(dialogs.Texts(), QStringList{"Informe a chave!"});
    EXPECT_EQ(coluna("502", "situacao"), "REJEITADA");
}

TEST_F(ChaveNFSe, AnRpsWithNoRefusedRowIsAnErrorNamingItAndNothingChanges)
{
    // 503 is in processing, 501 already authorised, 999 does not exist.
    const struct {
        const char* nrps;
        const char* situacao;
    } casos[] = {{"503", "EMPROCESSAMENTO"}, {"501", "AUTORIZADA"}, {"999", ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nrps);
        // Read before the attempt, so the comparison below needs no copy of the seed's protocols;
        // for 999 it is empty both times.
        const QString protocolo = coluna(c.nrps, "nprotocolo");
        dialogs.Clear();
        EXPECT_FALSE(aplica(c.nrps, "ABCD-XYZW"));
        ASSERT_EQ(dialogs.Texts().size(), 1);
        EXPECT_FALSE(dialogs.Texts()[0].contains("aplicada!"));
        // The message must name the number typed, "RPS 503" for the first case.
        EXPECT_TRUE(dialogs.Texts()[0].contains(QStringLiteral("RPS ") + c.nrps)) << dialogs.Texts()[0].toStdString();
        EXPECT_EQ(coluna(c.nrps, "situacao"), c.situacao);
        EXPECT_EQ(coluna(c.nrps, "nprotocolo"), protocolo);
    }
}

TEST_F(ChaveNFSe, AKeyIsDataNeverPartOfTheStatement)
{
    // Were the key joined into the statement, its quote would end the string and WHERE 1=1 would
    // reach every row. Row 501 keeping its state and 502 holding the key literally show that it is
    // bound as a value.
    EXPECT_TRUE(aplica("502", "X' WHERE 1=1 --"));
    EXPECT_EQ(coluna("501", "situacao"), "AUTORIZADA");
    EXPECT_TRUE(coluna("502", "nprotocolo").startsWith("X' WHERE 1=1 --_"));
}

TEST_F(ChaveNFSe, AMissingDatabaseReachesTheErrorFormAndTheDialogStays)
{
    // Set after the fixture has already prepared a good path, so this works only while the dialog
    // reads the variable when it is used, not once at start. The destructor restores the value.
    qputenv("NORVA_EDOC_NFSE_DB", dir.filePath("nao-existe.db").toLocal8Bit());
    EXPECT_FALSE(aplica("502", "ABCD-XYZW"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("EdocNFSe"));
}

// A plain test without the database fixture: the expected number is handed to the form directly.
class NumeroNota : public ::testing::Test {
protected:
    // Types the text and presses OK; the modal result.
    int confirma(double esperado, const QString& texto)
    {
        auto* f = ui::CreateForm<TF_eDocValidaNumeroNota>(nullptr);
        // Given before ShowModal, because the OK button compares the typed text with it.
        f->v_numero_nota = esperado;
        dialogs.OnModal("F_eDocValidaNumeroNota", [&](ui::Form&) {
            f->Edit1->SetText(texto);
            f->SpeedButton2->Click();
            // If OK leaves the form open, the other button ends it; otherwise ShowModal would not
            // return. A refusal thus reaches the tests as mrCancel.
            if (f->ModalResult() == ui::mrNone) f->SpeedButton1->Click();
        });
        const int r = f->ShowModal();
        f->Free();
        return r;
    }
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
};

TEST_F(NumeroNota, OnlyTheExpectedNumberGoesOn)
{
    EXPECT_EQ(confirma(1234, "1234"), ui::mrOk);
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    EXPECT_EQ(confirma(1234, "1235"), ui::mrCancel);
    // The message quotes the typed number first and the expected one second.
    EXPECT_EQ(dialogs.Texts().value(0), "O Número de Documento informado (1235) não corresponde com a Sequencia correta de "
                                        "Numeração das Notas (1234). Por favor, verifique!");
    // The next check compares the whole list, so the text of the wrong number has to go first.
    dialogs.Clear();
    EXPECT_EQ(confirma(1234, ""), ui::mrCancel);
    EXPECT_EQ(dialogs.Texts(), QStringList{"É necessário informar o número da Nota!"});
}

}  // namespace
