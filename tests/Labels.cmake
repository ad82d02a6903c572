# The labels of every test, by kind; ctest reads this after the GoogleTest cases are discovered.
#
#   unit    in-process tests of one layer (the default of every bb_tests_<layer> but these two)
#   app     the whole game: bb_tests_app, runs of the built bounceback, the package
#   server  talks to a server process (the dev server, or a local HTTP server of the test)
#   window  needs an X display (a private Xvfb is started when $DISPLAY does not answer)
#   slow    takes more than about ten seconds on a quiet machine; `make test-quick` leaves it out
#
# A case takes its executable's kind, then every label whose pattern matches its full name
# ("Suite.Case", "Prefix/Suite.Case/Param"). A new test is labelled by adding its suite here.
# Tests that are not GoogleTest cases set their labels where tests/CMakeLists.txt adds them.

set(BB_LABEL_PATTERNS
  # A window on an X display, or a private Xvfb.
  window "^(Signals/)?(WindowRunTest|WindowSignalTest|GalleryWindow|GalleryWindowLaunch)\\."
  window "^(AutoplayTest\\.ClosingTheWindowInTheMiddleOfAGame|SecondCopy\\.InAWindow)"
  # The dev server (tools/devserver) or a local HTTP server.
  server "^([A-Za-z]+/)?(ServerGateRunTest|ServerGateTest|ServicesRunTest|RateRunTest|RateStarRunTest|InactivePromotionRunTest|PromotionRunTest|AdsRunTest|SimulateTest|ShareRunTest|AnalyticsJourneyTest)\\."
  server "^([A-Za-z]+/)?(AdsOverScreensTest|MenuVideoTest|PacedInterstitialTest|AdChoiceTest|AdManagerTest|AdResumeTest|AdSmartTest|AdAdaptersTest|AdRetryTest|AdU3dVolumeTest)\\."
  server "^([A-Za-z]+/)?(AutoplayAds|AutoplayOwnInterstitial|PromotionDialogs|MoreGamesList|SelfAdCatalogue|AssetDownloaderTest|AssetDownloaderFaultTest|DownloadFaultMatrix|FileMatrix)\\."
  server "^([A-Za-z]+/)?(HttpClientTest|HttpClientFrameLoop|OnlineConfigTest|ParamTableTest|BadAnswerTest|BadFileTest|OnlineConfigAgentTest)\\."
  # Over about eight seconds on a quiet machine (the suite at -j6, Release).
  slow "^(AdsRunTest\\.AFirstRunMeetsTheBanner|AdsRunTest\\.TheDemoParametersShowABanner|WindowRunTest\\.AGameInAWindowPlaysItsClips)"
  slow "^(AutoplayTest\\.ClosingTheWindowInTheMiddleOfAGame|FileMatrix\\.|DownloadFaultMatrix\\.|SelfAdCatalogue\\.AHostileCatalogue|Journey\\.NewPlayerLoses)"
)

set(bb_default_kind_app app)
set(bb_default_kind_devserver server)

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
    set(bb_labels ${bb_kind})
    set(bb_rules ${BB_LABEL_PATTERNS})
    while(bb_rules)
      list(POP_FRONT bb_rules bb_label bb_pattern)
      if(bb_test MATCHES "${bb_pattern}")
        list(APPEND bb_labels ${bb_label})
      endif()
    endwhile()
    list(REMOVE_DUPLICATES bb_labels)
    set_tests_properties("${bb_test}" PROPERTIES LABELS "${bb_labels}")
  endforeach()
endforeach()
