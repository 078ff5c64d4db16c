# Shared by the peer scripts: one program run alone and measured.
import subprocess
import time


def mesure(cmd, env):
    # (seconds, peak kB, stdout, stderr) of cmd, its peak memory taken
    # under a fresh accounting of its own.
    t0 = time.time()
    r = subprocess.run(["/usr/bin/python3", "-c",
                        "import resource,subprocess,sys;"
                        "p=subprocess.run(sys.argv[1:],capture_output=True,text=True);"
                        "print(p.stdout.strip()); print(p.stderr.strip()[-300:], file=sys.stderr);"
                        "print('PEAK', resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)"] + cmd,
                       capture_output=True, text=True, env=env)
    dt = time.time() - t0
    peak = [l for l in r.stdout.splitlines() if l.startswith("PEAK")]
    return dt, int(peak[-1].split()[1]) if peak else -1, r.stdout, r.stderr
