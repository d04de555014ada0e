{ Times fcl-passrc (Free Pascal's own Pascal parser) on one source file:
  parses it the given number of times and prints the time of the fastest
  parse in microseconds, or "error <message>". The parser bench builds and runs it:
  passrc_driver FILE RUNS [OPTIONS] }
program passrc_driver;

{$mode objfpc}{$H+}

uses SysUtils, Classes, Unix, PParser, PasTree;

type
  TBenchEngine = class(TPasTreeContainer)
  public
    function CreateElement(AClass: TPTreeElement; const AName: String; AParent: TPasElement;
      AVisibility: TPasMemberVisibility; const ASourceFilename: String;
      ASourceLinenumber: Integer): TPasElement; override;
    function FindElement(const AName: String): TPasElement; override;
  end;

function TBenchEngine.CreateElement(AClass: TPTreeElement; const AName: String; AParent: TPasElement;
  AVisibility: TPasMemberVisibility; const ASourceFilename: String;
  ASourceLinenumber: Integer): TPasElement;
begin
  Result := AClass.Create(AName, AParent);
  Result.Visibility := AVisibility;
  Result.SourceFilename := ASourceFilename;
  Result.SourceLinenumber := ASourceLinenumber;
end;

function TBenchEngine.FindElement(const AName: String): TPasElement;
begin
  Result := nil;
end;

var
  Engine: TBenchEngine;
  Module: TPasModule;
  Runs, I: Integer;
  Best, Took: Int64;

function Microseconds: Int64;
var
  tv: TTimeVal;
begin
  fpgettimeofday(@tv, nil);
  Result := Int64(tv.tv_sec) * 1000000 + tv.tv_usec;
end;

begin
  Runs := StrToIntDef(ParamStr(2), 5);
  Best := High(Int64);
  try
    for I := 1 to Runs do
    begin
      Engine := TBenchEngine.Create;
      Took := Microseconds;
      Module := ParseSource(Engine, ParamStr(1) + ' ' + ParamStr(3), 'linux', 'x86_64');
      Took := Microseconds - Took;
      if Took < Best then
        Best := Took;
      Module.Free;
      Engine.Free;
    end;
    Writeln(Best);
  except
    on E: Exception do
      Writeln('error ', E.Message);
  end;
end.
