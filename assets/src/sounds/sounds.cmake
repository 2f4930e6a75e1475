# The recipes of the app's eight sound effects, synthesised with sox so that the build needs no
# recorded files. Run as: cmake -DSOUND=<id> -DOUT=<wav> -DSOX=<sox> -DWORK=<dir> -P sounds.cmake
# Every effect is mono 16-bit 44.1 kHz; loops ("spinSound") are cut to a whole number of periods.

set(_fmt -r 44100 -b 16 -c 1)

function(sox_run)
  execute_process(COMMAND ${SOX} ${ARGN} RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "sox failed for sound ${SOUND}: ${_err}")
  endif()
endfunction()

# One tone: name, length in s, then the synth arguments.
function(tone name length)
  sox_run(-n ${_fmt} ${WORK}/${SOUND}_${name}.wav synth ${length} ${ARGN})
endfunction()

file(MAKE_DIRECTORY ${WORK})
get_filename_component(_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${_dir})
set(_p ${WORK}/${SOUND})

if(SOUND STREQUAL "click")
  # A short, soft wooden tick.
  sox_run(-n ${_fmt} ${OUT} synth 0.05 sine 1800-700 fade q 0.001 0.05 0.045 gain -4)
elseif(SOUND STREQUAL "levelUp")
  # A bright rising arpeggio that ends on a held chord.
  tone(a 0.11 pluck C5 fade 0 0.11 0.02)
  tone(b 0.11 pluck E5 fade 0 0.11 0.02)
  tone(c 0.11 pluck G5 fade 0 0.11 0.02)
  tone(d 0.7 pluck C6 pluck G5 pluck E5 remix - fade 0 0.7 0.5)
  sox_run(${_p}_a.wav ${_p}_b.wav ${_p}_c.wav ${_p}_d.wav ${OUT} norm -3)
elseif(SOUND STREQUAL "moneyGained")
  # Two coins ringing.
  tone(a 0.09 sine B6 sine B7 remix - fade 0 0.09 0.06)
  tone(b 0.35 sine E7 sine E8 remix - fade 0 0.35 0.3)
  sox_run(${_p}_a.wav ${_p}_b.wav ${OUT} norm -4)
elseif(SOUND STREQUAL "newDeed")
  # A short fanfare: fourth, then the major chord swelling in.
  tone(a 0.16 square G4 fade 0.005 0.16 0.04 lowpass 2500)
  tone(b 0.8 square C5 square E5 square G5 remix - fade 0.05 0.8 0.5 lowpass 2500)
  sox_run(${_p}_a.wav ${_p}_b.wav ${OUT} norm -4)
elseif(SOUND STREQUAL "spinSound")
  # The reels' whirr: ratcheting noise, 8 whole tremolo periods so that it loops without a seam.
  sox_run(-n ${_fmt} ${OUT} synth 0.5 pinknoise tremolo 16 85 lowpass 1800 highpass 200 norm -8)
elseif(SOUND STREQUAL "reelStop")
  # A dull mechanical thunk.
  tone(a 0.16 sine 160-55 fade 0 0.16 0.12)
  tone(b 0.16 brownnoise fade 0 0.04 0.035 lowpass 900)
  sox_run(-m ${_p}_a.wav ${_p}_b.wav ${OUT} norm -3)
elseif(SOUND STREQUAL "wheelClick")
  # The wheel's pointer passing a peg.
  sox_run(-n ${_fmt} ${OUT} synth 0.025 square 2400 fade 0 0.025 0.022 highpass 900 norm -6)
elseif(SOUND STREQUAL "scratch")
  # A coin scraping over a scratch card.
  sox_run(-n ${_fmt} ${OUT} synth 0.22 whitenoise tremolo 42 70 highpass 2500 lowpass 8000 fade 0.01 0.22 0.08 norm -9)
else()
  message(FATAL_ERROR "sounds.cmake has no recipe for the sound '${SOUND}'")
endif()
