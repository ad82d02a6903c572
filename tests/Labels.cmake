# The labels of every test, by kind; ctest reads this after the GoogleTest cases are discovered.
#
#   unit    in-process tests of one layer (the default of every bb_tests_<layer> but these two)
#   app     the whole game: bb_tests_app, runs of the built bounceback, the package
#   server  talks to a server process (the dev server, a local HTTP server of the test, or the
#           private Slurm cluster a test boots)
#   window  needs an X display (a private Xvfb is started when $DISPLAY does not answer)
#   slow    over about eight seconds on a quiet machine; `make test-quick` leaves it out
#
# A case takes its executable's kind, then each label below that lists the start of its name
# ("Suite." for a whole suite, "Suite.Case" for one case; a parameterised case's "Prefix/" is
# not part of it). A new test is labelled by adding its suite here. Tests that are not
# GoogleTest cases set their labels where tests/CMakeLists.txt adds them.

set(BB_LABEL_window
  WindowRunTest. WindowSignalTest. GalleryWindow. GalleryWindowLaunch.
  AutoplayTest.ClosingTheWindowInTheMiddleOfAGame SecondCopy.InAWindow WindowPictureTest.
  QuitExitTest.ExitEndsTheGameWhereItCannotGoToTheBackground/PhoneWindow)
set(BB_LABEL_server
  ServerGateRunTest. ServerGateTest. ServicesRunTest. RateRunTest. RateStarRunTest. InactivePromotionRunTest.
  PromotionRunTest. AdsRunTest. SimulateTest. ShareRunTest. AnalyticsJourneyTest. WindowPictureTest.
  AdsOverScreensTest. MenuVideoTest. PacedInterstitialTest. AdChoiceTest. AdManagerTest. AdResumeTest. AdSmartTest.
  AdAdaptersTest. AdRetryTest. AdU3dVolumeTest. AutoplayAds. AutoplayOwnInterstitial. PromotionDialogs.
  MoreGamesList. SelfAdCatalogue. AssetDownloaderTest. AssetDownloaderFaultTest. DownloadFaultMatrix. FileMatrix.
  HttpClientTest. HttpClientFrameLoop. OnlineConfigTest. ParamTableTest. BadAnswerTest. BadFileTest.
  OnlineConfigAgentTest. WindowRunTest.TheGamesMusicIsSilentWhileAVideo
  AdPacingRunTest. AdPacing. LastDTZoneTest. QuitDialogBannerTest. QuitDialogs. ShareResult.
  PaymentKillTest. DataFolderLinkTest. RunLogTest.SecretsInAddressesAreNeverWrittenDown SlurmClusterTest.)
set(BB_LABEL_slow
  AdsRunTest.AFirstRunMeetsTheBanner AdsRunTest.TheDemoParametersShowABanner
  WindowRunTest.AGameInAWindowPlaysItsClips AutoplayTest.ClosingTheWindowInTheMiddleOfAGame
  FileMatrix. DownloadFaultMatrix. SelfAdCatalogue.AHostileCatalogue Journey.NewPlayerLoses
  WindowPictureTest.AWindowRunAndAHeadlessRun WindowRunTest.EachWindowLaunchPlaysAFreshSeed
  WindowRunTest.TheGamesMusicIsSilentWhileAVideo
  QuitExitTest.ExitEndsTheGameWhereItCannotGoToTheBackground/PhoneWindow
  SlurmClusterTest.)
set(BB_LABELS window server slow)

set(bb_default_kind_app app)
set(bb_default_kind_devserver server)

set(bb_matched "")
get_cmake_property(bb_variables VARIABLES)
foreach(bb_variable IN LISTS bb_variables)
  if(NOT bb_variable MATCHES "^bb_tests_(.+)_TESTS$")
    continue()
  endif()
  set(bb_kind unit)
  if(DEFINED bb_default_kind_${CMAKE_MATCH_1})
    set(bb_kind ${bb_default_kind_${CMAKE_MATCH_1}})
  endif()
  foreach(bb_test IN LISTS ${bb_variable})
    # "Prefix/Suite.Case/Param" is matched as "Suite.Case/Param".
    string(REGEX REPLACE "^[A-Za-z0-9_]+/" "" bb_name "${bb_test}")
    set(bb_labels ${bb_kind})
    foreach(bb_label IN LISTS BB_LABELS)
      foreach(bb_start IN LISTS BB_LABEL_${bb_label})
        string(FIND "${bb_name}" "${bb_start}" bb_at)
        if(bb_at EQUAL 0)
          list(APPEND bb_labels ${bb_label})
          list(APPEND bb_matched "${bb_label}:${bb_start}")
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES bb_labels)
    set_tests_properties("${bb_test}" PROPERTIES LABELS "${bb_labels}")
  endforeach()
endforeach()

# An entry that matches nothing names a suite or case that was renamed or removed: say so, or
# its tests would quietly lose their label (a slow one would join make test-quick).
foreach(bb_label IN LISTS BB_LABELS)
  foreach(bb_start IN LISTS BB_LABEL_${bb_label})
    list(FIND bb_matched "${bb_label}:${bb_start}" bb_index)
    if(bb_index EQUAL -1)
      message(WARNING "tests/Labels.cmake: no test's name starts with ${bb_start} (label ${bb_label})")
    endif()
  endforeach()
endforeach()
