"""The extension vibsim._engine is built by the project's CMake (the same sources and flags
as scripts/test's build, without the window, FFTW linked in); the version is the project's one
version, in CMakeLists.txt."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
WORK = ROOT / "build-wheel"


def version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(VibSim VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        build = WORK / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DVIBSIM_WINDOW=OFF", "-DVIBSIM_TESTS=OFF", "-DVIBSIM_BENCH=OFF",
                        "-DVIBSIM_PYTHON=ON", "-DVIBSIM_SANITIZE=OFF", "-DVIBSIM_ASSERTS=OFF",
                        # FFTW inside the extension: the wheel needs nothing but Python,
                        # NumPy and the C and C++ runtimes.
                        "-DVIBSIM_PYTHON_STATIC_FFTW=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        jobs = os.environ.get("VIBSIM_BUILD_JOBS", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "vibsim_python", "-j", jobs],
                       check=True)
        built = sorted((build / "python" / "vibsim").glob("_engine*.so"))
        if not built:
            raise RuntimeError("CMake built no vibsim/_engine*.so")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built[0], target)


WORK.mkdir(exist_ok=True)
# FFTW's notice beside the project's licence (pyproject.toml's license-files): the extension
# carries the FFTW this machine builds with.
shutil.copyfile("/usr/share/doc/libfftw3-dev/copyright", WORK / "FFTW-COPYRIGHT")
setup(version=version(),
      ext_modules=[Extension("vibsim._engine", sources=[])],
      cmdclass={"build_ext": CMakeBuild},
      options={"build": {"build_base": str(WORK / "setuptools")},
               "egg_info": {"egg_base": str(WORK)}})
