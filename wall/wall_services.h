#pragma once
// The services the window engine reaches outside itself. The device layer and the signal-path finder are
// reached through the interfaces declared beside this file, so that their real implementations plug in at
// start-up and tests drive the engine with recording fakes. No member is ever null.
class CLORQResourceMgr;
class CSysOptMgr;
class IMsgPoster;
class ICubeSDKDll;
class IProcessorMgr;
class IDeviceControllerMgr;
class ISPathFinder;
class ISPathVistor;
class ISignalParamStore;
class IWallClock;

struct WallServices {
  ICubeSDKDll* cubeSdk;
  IProcessorMgr* processors;
  IDeviceControllerMgr* controllers;
  ISPathFinder* finder;
  ISPathVistor* routes;
  CLORQResourceMgr* resources;
  IMsgPoster* poster;
  CSysOptMgr* options;
  ISignalParamStore* signalParams;
  IWallClock* clock;
};
