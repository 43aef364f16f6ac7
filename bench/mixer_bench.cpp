// CPU time to render 60 s at 44100 Hz of a 4-channel MOD and a 32-channel XM
// through our mixer, against `openmpt123 --render` of the same files in the
// same run (16-bit output, the decoder's default 8-tap filter and ramping).
#include "platform/mixer.h"
#include "tests/music/module_writer.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static const int kRate = 44100;
static const int kSeconds = 60;
static const int kRuns = 9;

static double cpu_seconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

static double self_cpu()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return cpu_seconds(usage);
}

// Load and render through our mixer, pulled as magtool play does.
static double ours(const std::string& path)
{
    std::vector<short> chunk(2 * 1024);
    double start = self_cpu();
    mixer_open(kRate, 2);
    int module = mixer_load_file(path.c_str(), 8, -1);
    if (!module) {
        fprintf(stderr, "mixer_bench: %s: cannot load\n", path.c_str());
        exit(1);
    }
    mixer_play(module, 0, 0);
    long long frames = (long long)kRate * kSeconds;
    for (long long done = 0; done < frames; done += 1024)
        mixer_render(chunk.data(), (int)std::min<long long>(1024, frames - done));
    mixer_close();
    return self_cpu() - start;
}

static double peer(const std::string& path)
{
    pid_t pid = fork();
    if (pid == 0) {
        execlp("openmpt123", "openmpt123", "--render", "--samplerate", "44100", "--no-float",
               "--end-time", "60", "--force", "-q", path.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status)) {
        fprintf(stderr, "mixer_bench: openmpt123 failed on %s\n", path.c_str());
        exit(1);
    }
    return cpu_seconds(usage);
}

static double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int main()
{
    char pattern[] = "/tmp/orvane_mixer_bench_XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    std::string dir = pattern;
    struct Case { const char* label; std::string path; std::vector<uint8_t> data; };
    Case cases[] = {
        {"4-channel MOD", dir + "/four.mod", write_mod(TuneShape{4, 64, 6, 8})},
        {"32-channel XM", dir + "/thirtytwo.xm", write_xm(TuneShape{32, 64, 6, 8})},
    };
    mixer_set_pull(1);
    int failed = 0;
    printf("CPU seconds to render %i s at %i Hz (median of %i runs)\n", kSeconds, kRate, kRuns);
    printf("%-16s %10s %12s %8s\n", "module", "mixer", "openmpt123", "ratio");
    for (Case& c : cases) {
        if (!write_module_file(c.path, c.data))
            return 1;
        std::vector<double> mine, theirs;
        for (int run = 0; run < kRuns; run++) {   // interleaved, so both see the same machine load
            mine.push_back(ours(c.path));
            theirs.push_back(peer(c.path));
        }
        double a = median(mine), b = median(theirs);
        printf("%-16s %10.3f %12.3f %8.3f\n", c.label, a, b, a / b);
        failed |= a / b > 1.2;
    }
    std::string command = "rm -rf '" + dir + "'";
    if (system(command.c_str()) != 0)
        return 1;
    printf(failed ? "ratio above 1.2\n" : "ratio within 1.2\n");
    return failed;
}
