/*
 * Runs one mode of the test binary in a child process and can stop it at a chosen commit or hold
 * it before a chosen write. inicia() starts the binary again with the mode, folder and parada as
 * arguments; filho() looks up the mode, hooks SQLite and runs it. The hooks do nothing until the
 * mode calls armaParada() or armaBarreira(). Children meet the parent's Barreira through two named
 * pipes in the folder, and espera() collects how each ended and what it printed.
 */
#include "Processo.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/ui/Application.h"

extern char** environ;

namespace reliab {

namespace {

std::map<std::string, Modo>& modos()
{
    // A local static is built on first use, so modes registered by static objects of other source
    // files find the map ready.
    static std::map<std::string, Modo> m;
    return m;
}

std::atomic<int> g_parada{0};
std::atomic<int> g_commits{0};

// SQLite asks before every commit; a crash here leaves the transaction unwritten.
int antesDoCommit(void*)
{
    const int parada = g_parada.load();
    // With parada 3 the first two commits make the sum 1 and 2 and pass; the third makes it 3 and
    // kills the process. Returning 0 lets a commit go on, while another value would turn it into a
    // rollback.
    if (parada > 0 && g_commits.fetch_add(1) + 1 == parada) ::raise(SIGKILL);
    return 0;
}

std::mutex g_barreira;
QString g_pastaBarreira;
QString g_trechoBarreira;

QString fifo(const QString& pasta, const char* nome) { return QDir(pasta).filePath(QLatin1String(nome)); }

bool g_barreiraArmada = false;

int aoExecutar(unsigned, void*, void* p, void*)
{
    QString pasta;
    {
        // Held only while the barrier's state is read. Waiting on the pipe under this lock would
        // block the statements of other threads too.
        std::lock_guard<std::mutex> lock(g_barreira);
        if (!g_barreiraArmada) return 0;
        // Reads go by; the first write waits.
        const QString texto = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(p))).trimmed();
        if (texto.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
            texto.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive))
            return 0;
        if (!g_trechoBarreira.isEmpty() && !texto.contains(g_trechoBarreira, Qt::CaseInsensitive)) return 0;
        // Disarmed before waiting, so only one statement of this process stops here.
        g_barreiraArmada = false;
        pasta = g_pastaBarreira;
    }
    // Arrived; then wait for the parent's byte.
    const int c = ::open(fifo(pasta, "chegada").toLocal8Bit().constData(), O_WRONLY);
    const char b = 1;
    if (c >= 0) {
        (void)!::write(c, &b, 1);
        ::close(c);
    }
    // The parent holds both ends of this pipe open, so the read blocks until a byte comes instead
    // of finding the end of file.
    const int s = ::open(fifo(pasta, "partida").toLocal8Bit().constData(), O_RDONLY);
    char r = 0;
    if (s >= 0) {
        while (::read(s, &r, 1) < 0 && errno == EINTR) {
        }
        ::close(s);
    }
    return 0;
}

// Every connection the child opens counts its commits and may meet the barrier.
int aoAbrir(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    sqlite3_commit_hook(db, antesDoCommit, nullptr);
    // This event comes as a statement starts to run, before it has changed anything.
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, aoExecutar, nullptr);
    return SQLITE_OK;
}

std::mutex g_mutex;
std::map<long, QString> g_saidas;
int g_execucoes = 0;

}  // namespace

// A second mode of the same name replaces the first.
RegistraModo::RegistraModo(const char* nome, Modo modo) { modos()[nome] = std::move(modo); }

QString arquivoBanco(const QString& pasta) { return QDir(pasta).filePath(QStringLiteral("norva.db")); }

void armaParada(int parada)
{
    // Zeroed before the stop is set, so that commits counted for an earlier stop do not bring this
    // one forward.
    g_commits = 0;
    g_parada = parada;
}

void armaBarreira(const QString& pasta, const QString& trecho)
{
    std::lock_guard<std::mutex> lock(g_barreira);
    g_pastaBarreira = pasta;
    g_trechoBarreira = trecho;
    g_barreiraArmada = true;
}

Barreira::Barreira(const QString& pasta)
{
    // mkfifo() fails on a name that exists, so pipes of an earlier run are removed first. Build
    // the Barreira before starting the children, which open the pipes by name.
    for (const char* nome : {"chegada", "partida"}) {
        const QByteArray f = fifo(pasta, nome).toLocal8Bit();
        ::unlink(f.constData());
        ::mkfifo(f.constData(), 0600);
    }
    // Read and write ends both: no end of file while children come and go.
    chegada_ = ::open(fifo(pasta, "chegada").toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
    partida_ = ::open(fifo(pasta, "partida").toLocal8Bit().constData(), O_RDWR);
}

Barreira::~Barreira()
{
    if (chegada_ >= 0) ::close(chegada_);
    if (partida_ >= 0) ::close(partida_);
}

bool Barreira::espera(int n, const std::vector<long>& pids)
{
    int chegaram = 0;
    // Each arrival is one byte, so this counts arrivals without telling which child came. After 50
    // ms with none it looks for children that have ended.
    while (chegaram < n) {
        pollfd p{chegada_, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char b;
            while (::read(chegada_, &b, 1) == 1) ++chegaram;
            continue;
        }
        // A child that ended never arrives.
        for (long pid : pids) {
            // WNOWAIT leaves the ended child to be collected by espera(). A zero si_pid means it
            // is still running.
            siginfo_t info{};
            if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0) return false;
        }
    }
    return true;
}

void Barreira::libera(int n)
{
    // Each waiting child takes one byte. Bytes stay in the pipe, so a child that arrives after
    // this call goes straight through.
    const std::vector<char> bytes(size_t(n), 1);
    (void)!::write(partida_, bytes.data(), bytes.size());
}

long inicia(const QString& modo, const QString& pasta, int parada, const QStringList& argumentos)
{
    QString saida;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        saida = QDir(pasta).filePath(QStringLiteral("filho-%1.txt").arg(++g_execucoes));
    }
    const QString tmp = QDir(pasta).filePath(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    // filho() reads these by position: mode at 2, folder at 3, parada at 4, the mode's own
    // arguments from 5.
    std::vector<std::string> args = {"/proc/self/exe", "--filho", modo.toStdString(), pasta.toStdString(),
                                     std::to_string(parada)};
    for (const QString& a : argumentos) args.push_back(a.toStdString());
    // Filled only once args is complete, because a growing vector moves its strings and would
    // leave these pointers dangling.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    // Copies the environment as it is now, so variables must be set before the start. The
    // inherited TMPDIR is dropped to leave just one.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
    env.push_back("TMPDIR=" + tmp.toStdString());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    const std::string arquivo = saida.toStdString();
    posix_spawn_file_actions_addopen(&acoes, 1, arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard output must already point at the file when standard error is made to follow it.
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    if (rc != 0) return -1;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_saidas[pid] = saida;
    return pid;
}

Fim espera(long pid, const QString&)
{
    Fim fim;
    // inicia() returns -1 when the child could not start; codigo then stays -1.
    if (pid <= 0) {
        fim.saida = QStringLiteral("o processo filho não foi iniciado");
        return fim;
    }
    int status = 0;
    while (::waitpid(pid_t(pid), &status, 0) < 0 && errno == EINTR) {
    }
    // A death by another signal leaves morto false and codigo -1, so it looks neither killed nor
    // finished.
    fim.morto = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) fim.codigo = WEXITSTATUS(status);
    QString arquivo;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        arquivo = g_saidas[pid];
        // The system can give the same pid to a later child.
        g_saidas.erase(pid);
    }
    QFile f(arquivo);
    if (f.open(QIODevice::ReadOnly)) fim.saida = QString::fromUtf8(f.readAll()).right(6000);
    return fim;
}

Fim executa(const QString& modo, const QString& pasta, int parada, const QStringList& argumentos)
{
    return espera(inicia(modo, pasta, parada, argumentos), pasta);
}

void mata(long pid)
{
    // kill() takes 0 or -1 as a group of processes, and -1 is what a failed inicia() returns.
    if (pid > 0) ::kill(pid_t(pid), SIGKILL);
}

int filho(int argc, char** argv)
{
    if (argc < 5) return 64;
    const auto it = modos().find(argv[2]);
    if (it == modos().end()) {
        std::fprintf(stderr, "modo desconhecido: %s\n", argv[2]);
        return 64;
    }
    // Applies only to connections opened from now on, so it must come before the mode runs.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(aoAbrir));
    Contexto c;
    c.pasta = QString::fromLocal8Bit(argv[3]);
    c.parada = std::atoi(argv[4]);
    for (int i = 5; i < argc; ++i) c.argumentos << QString::fromLocal8Bit(argv[i]);
    // Qt is given the program name alone, so it does not take the mode's arguments for its own.
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    platform::ui::Application::instance();
    const int rc = it->second(c);
    // _exit() does not flush these buffers, and the parent would miss the last lines.
    std::fflush(stdout);
    std::fflush(stderr);
    // What the flow left open is the operating system's to close, as after any run.
    ::_exit(rc);
}

}  // namespace reliab
