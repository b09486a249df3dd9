# Sourced by the picture scripts, from the repository root: finds the batch
# tool ($HILLCAST_BATCH or build/hillcast-batch) as $batch, a whole path, and
# stops with a message when it or POV-Ray is missing.
batch=${HILLCAST_BATCH:-build/hillcast-batch}
batch=$(realpath "$batch" 2>/dev/null || echo "$batch")
if [ ! -x "$batch" ]; then
  echo "$batch is missing: build it first with make" >&2
  exit 1
fi
command -v povray >/dev/null || { echo "povray is missing: sudo apt-get install -y povray" >&2; exit 1; }
